"""The static Linux build: one file that needs no dynamic loader and no
shared library, position-independent (static PIE) but on a platform whose
C library cannot link that, where it is at a fixed address, and that runs
the dialogue in at most 0.92 of the instructions of the same dialogue
written with C stdio and linked dynamically.

Instructions are counted with valgrind's callgrind, which counts the same
for the same binary and input however busy the machine is.
"""

import os
import re
import subprocess
import tempfile
import unittest

from program import program, run_tests
from binaries import ElfFacts, expected_elf_type

# Unset for a build for another machine: valgrind runs this machine's
# programs only, and the yardstick must run natively.
PROGRAM = program()
STDIO_PROGRAM = os.environ.get("DIALOGUE_STDIO_PROGRAM")
VALGRIND = os.environ.get("DIALOGUE_VALGRIND")
ANSWERS = b"5\n3.14\nx\n\n"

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

    def test_is_a_self_contained_executable(self):
        facts = ElfFacts(PROGRAM)
        self.assertEqual(facts.type, expected_elf_type(),
                         "not the executable that the build links (DYN: position-independent)")
        self.assertNotIn("INTERP", facts.segment_types, "asks for a dynamic loader")
        self.assertEqual(facts.needed, [], "needs shared libraries")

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
