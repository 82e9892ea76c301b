"""The Windows build is a 32-bit console program that starts on a bare
Windows: the C++ and GCC runtimes are inside it, and it imports system DLLs
only."""

import unittest

from binaries import PeFacts
from program import program, run_tests

# KERNEL32 and the C runtime, in the spellings the linker writes, and
# ADVAPI32, whose random numbers the stack protector's runtime takes its
# canary from.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll", "advapi32.dll"}


class WindowsExecutableTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.facts = PeFacts(program())

    def test_is_a_32_bit_console_program(self):
        self.assertEqual(self.facts.machine, "IMAGE_FILE_MACHINE_I386")
        self.assertTrue(self.facts.is_pe32, "not PE32")
        self.assertEqual(self.facts.subsystem, "IMAGE_SUBSYSTEM_WINDOWS_CUI")

    def test_imports_system_dlls_only(self):
        imports = {name.lower() for name in self.facts.imports}
        self.assertIn("kernel32.dll", imports)
        self.assertLessEqual(imports, SYSTEM_DLLS, "imports a DLL that a bare Windows lacks")


if __name__ == "__main__":
    run_tests()
