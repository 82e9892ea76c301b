"""The built program has the hardening that Debian builds its packages
with, as the binary tools read it off the file:

- Linux (ELF): a position-independent executable (type DYN), full RELRO
  (a GNU_RELRO segment, and BIND_NOW, so that it is read-only after
  start-up), and a stack protector: main checks its canary and calls
  __stack_chk_fail when it is broken.
- Windows (PE): ASLR and DEP (DYNAMIC_BASE, NX_COMPAT) and the same stack
  protector.

  DIALOGUE_READELF  readelf (ELF)
  DIALOGUE_OBJDUMP  GNU objdump for the program's target
"""

import os
import re
import subprocess
import unittest

from dialogue import PROGRAM, run_tests

with open(PROGRAM, "rb") as program_file:
    IS_ELF = program_file.read(4) == b"\x7fELF"
# 32-bit Windows names C symbols with a leading underscore.
MAIN = "main" if IS_ELF else "_main"


def tool_output(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True,
                          timeout=60).stdout


class HardeningTest(unittest.TestCase):

    def assert_shows(self, pattern, output, fault):
        """Fails with the fault alone: the tools' whole output is long."""
        if not re.search(pattern, output, re.M):
            self.fail(f"{fault}: {pattern!r} not found in the output")

    def test_main_checks_a_stack_canary(self):
        code = tool_output(os.environ["DIALOGUE_OBJDUMP"], f"--disassemble={MAIN}", PROGRAM)
        self.assert_shows(rf"<{MAIN}>:", code, "main not found")
        self.assert_shows(r"<_*stack_chk_fail(@plt)?>", code, "main has no stack protector")

    @unittest.skipUnless(IS_ELF, "an ELF program's segments and dynamic section")
    def test_elf_is_position_independent_with_full_relro(self):
        readelf = os.environ["DIALOGUE_READELF"]
        self.assert_shows(r"Type:\s+DYN\b", tool_output(readelf, "-hW", PROGRAM),
                          "not position-independent")
        self.assert_shows(r"^\s*GNU_RELRO\b", tool_output(readelf, "-lW", PROGRAM),
                          "no GNU_RELRO segment")
        self.assert_shows(r"\(FLAGS\)\s+.*\bBIND_NOW\b", tool_output(readelf, "-dW", PROGRAM),
                          "not bound at start-up (BIND_NOW)")

    @unittest.skipIf(IS_ELF, "a Windows program's DLL characteristics")
    def test_windows_program_has_aslr_and_dep(self):
        headers = tool_output(os.environ["DIALOGUE_OBJDUMP"], "-p", PROGRAM)
        characteristics = re.search(r"^DllCharacteristics\s+[0-9a-f]+\n((?:\t+\w+\n)*)",
                                    headers, re.M | re.I)
        self.assertIsNotNone(characteristics, "no DllCharacteristics")
        flags = characteristics.group(1).split()
        self.assertIn("DYNAMIC_BASE", flags)
        self.assertIn("NX_COMPAT", flags)


if __name__ == "__main__":
    run_tests()
