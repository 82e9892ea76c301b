"""The Windows build is a 32-bit console program that starts on a bare
Windows: the C++ and GCC runtimes are inside it, and it imports system DLLs
only."""

import os
import re
import subprocess
import unittest

from dialogue import PROGRAM, run_tests

OBJDUMP = os.environ["DIALOGUE_OBJDUMP"]
# KERNEL32 and the C runtime, in the spellings the linker writes, and
# ADVAPI32, whose random numbers the stack protector's runtime takes its
# canary from.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll", "advapi32.dll"}


class WindowsExecutableTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.headers = subprocess.run([OBJDUMP, "-f", "-p", PROGRAM], capture_output=True,
                                     text=True, check=True, timeout=60).stdout

    def test_is_a_32_bit_console_program(self):
        self.assertRegex(self.headers, r"file format pei-i386")
        self.assertRegex(self.headers, r"Magic\s+010b\s+\(PE32\)")
        self.assertRegex(self.headers, r"Subsystem\s+00000003\s+\(Windows CUI\)")

    def test_imports_system_dlls_only(self):
        imports = {name.lower() for name in re.findall(r"DLL Name: (\S+)", self.headers)}
        self.assertIn("kernel32.dll", imports)
        self.assertLessEqual(imports, SYSTEM_DLLS, "imports a DLL that a bare Windows lacks")


if __name__ == "__main__":
    run_tests()
