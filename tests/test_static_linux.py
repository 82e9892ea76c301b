"""The static Linux build: one position-independent file that needs no
dynamic loader and no shared library, and that runs the dialogue in at most
0.92 of the instructions of the same dialogue written with C stdio and
linked dynamically.

Instructions are counted with valgrind's callgrind, which counts the same
for the same binary and input however busy the machine is.
"""

import os
import re
import struct
import subprocess
import tempfile
import unittest

from dialogue import PROGRAM, run_tests

# Unset for a build for another machine: valgrind runs this machine's
# programs only, and the yardstick must run natively.
STDIO_PROGRAM = os.environ.get("DIALOGUE_STDIO_PROGRAM")
VALGRIND = os.environ.get("DIALOGUE_VALGRIND")
ANSWERS = b"5\n3.14\nx\n\n"

ET_DYN, PT_DYNAMIC, PT_INTERP, DT_NEEDED = 3, 2, 3, 1


def elf_facts(path):
    """(type, program header types, DT_NEEDED count) of a 64-bit ELF file."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] != b"\x7fELF" or data[4] != 2:
        raise AssertionError(f"{path} is not a 64-bit ELF file")
    e_type, = struct.unpack_from("<H", data, 16)
    e_phoff, = struct.unpack_from("<Q", data, 32)
    e_phentsize, e_phnum = struct.unpack_from("<HH", data, 54)
    segment_types, needed = [], 0
    for index in range(e_phnum):
        p_type, _, p_offset, _, _, p_filesz = struct.unpack_from(
            "<IIQQQQ", data, e_phoff + index * e_phentsize)
        segment_types.append(p_type)
        if p_type == PT_DYNAMIC:
            for entry in range(p_offset, p_offset + p_filesz, 16):
                tag, _ = struct.unpack_from("<qQ", data, entry)
                needed += tag == DT_NEEDED
    return e_type, segment_types, needed


def instructions(program):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        result = subprocess.run(
            [VALGRIND, "--tool=callgrind", f"--callgrind-out-file={out}", program],
            input=ANSWERS, capture_output=True, timeout=120)
        if result.returncode != 0:
            raise AssertionError(f"valgrind failed on {program}: {result.stderr!r}")
        with open(out) as file:
            return int(re.search(r"^summary: (\d+)$", file.read(), re.M).group(1))


class StaticLinuxTest(unittest.TestCase):

    def test_is_a_self_contained_position_independent_executable(self):
        e_type, segment_types, needed = elf_facts(PROGRAM)
        self.assertEqual(e_type, ET_DYN, "not position-independent")
        self.assertNotIn(PT_INTERP, segment_types, "asks for a dynamic loader")
        self.assertEqual(needed, 0, "needs shared libraries")

    @unittest.skipUnless(STDIO_PROGRAM, "built for another machine: valgrind counts only "
                                        "this machine's instructions, and the yardstick must "
                                        "run natively")
    def test_costs_fewer_instructions_than_dynamic_c_stdio(self):
        program, yardstick = instructions(PROGRAM), instructions(STDIO_PROGRAM)
        ratio = program / yardstick
        print(f"instructions: {program} static C++, {yardstick} dynamic C stdio, "
              f"ratio {ratio:.3f}")
        self.assertLessEqual(ratio, 0.92)


if __name__ == "__main__":
    run_tests()
