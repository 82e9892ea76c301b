"""The built program has the hardening it is built with, as far as the
binary tools can read it off the file:

- Linux (ELF): a position-independent executable (type DYN), full RELRO
  (a GNU_RELRO segment, and BIND_NOW, so that it is read-only after
  start-up), and a stack protector: main checks its canary and calls
  __stack_chk_fail when it is broken.
- x86-64: main begins with endbr64, the landing pad of indirect branches
  that -fcf-protection marks.
- aarch64: main begins by signing its return address (paciasp) or with a
  BTI landing pad, as -mbranch-protection=standard makes it.
- Where the program carries a GNU property note of control-flow features,
  which the linker writes only when every object linked in has it, the
  note names both features (IBT and SHSTK, BTI and PAC).
- Windows (PE): ASLR and DEP (DYNAMIC_BASE, NX_COMPAT) and the same stack
  protector.

Stack clash protection, the _FORTIFY_SOURCE level and libstdc++'s
assertions leave no trace in this program's main, so they are not read.

  DIALOGUE_READELF  readelf (ELF)
  DIALOGUE_OBJDUMP  GNU objdump for the program's target
"""

import functools
import os
import re
import unittest

from binaries import tool_output
from dialogue import PROGRAM, run_tests

with open(PROGRAM, "rb") as program_file:
    IS_ELF = program_file.read(4) == b"\x7fELF"
# 32-bit Windows names C symbols with a leading underscore.
MAIN = "main" if IS_ELF else "_main"
# The machine, as readelf names it.
MACHINE = (re.search(r"^\s*Machine:\s+(.+?)\s*$",
                     tool_output(os.environ["DIALOGUE_READELF"], "-hW", PROGRAM),
                     re.M).group(1) if IS_ELF else None)
X86_64, AARCH64 = "Advanced Micro Devices X86-64", "AArch64"
# Each machine's control-flow features, as readelf names them in the
# GNU property note.
PROPERTY_FEATURES = {X86_64: ("x86 feature", ("IBT", "SHSTK")),
                     AARCH64: ("AArch64 feature", ("BTI", "PAC"))}


@functools.lru_cache(maxsize=None)
def main_code():
    """main disassembled, read once for the tests that look at it."""
    return tool_output(os.environ["DIALOGUE_OBJDUMP"], f"--disassemble={MAIN}", PROGRAM)


class HardeningTest(unittest.TestCase):

    def assert_shows(self, pattern, output, fault):
        """Fails with the fault alone: the tools' whole output is long."""
        if not re.search(pattern, output, re.M):
            self.fail(f"{fault}: {pattern!r} not found in the output")

    def test_main_checks_a_stack_canary(self):
        code = main_code()
        self.assert_shows(rf"<{MAIN}>:", code, "main not found")
        self.assert_shows(r"<_*stack_chk_fail(@plt)?>", code, "main has no stack protector")

    def first_instruction_of_main(self):
        # "  1040:\tf3 0f 1e fa    \tendbr64" after the symbol's line.
        match = re.search(rf"<{MAIN}>:\n\s*[0-9a-f]+:\t[0-9a-f ]+\t(.*)", main_code())
        self.assertIsNotNone(match, "main not found")
        return match.group(1).strip()

    @unittest.skipUnless(MACHINE == X86_64, "x86-64's landing pads")
    def test_main_is_a_landing_pad_on_x86_64(self):
        self.assertRegex(self.first_instruction_of_main(), r"^endbr64\b",
                         "main is not marked for indirect branches (-fcf-protection)")

    @unittest.skipUnless(MACHINE == AARCH64, "aarch64's branch protection")
    def test_main_signs_its_return_address_on_aarch64(self):
        self.assertRegex(self.first_instruction_of_main(), r"^(paciasp|bti)\b",
                         "main neither signs its return address nor is a BTI landing pad "
                         "(-mbranch-protection=standard)")

    @unittest.skipUnless(MACHINE in PROPERTY_FEATURES, "a machine with control-flow features")
    def test_property_note_names_both_features(self):
        label, features = PROPERTY_FEATURES[MACHINE]
        notes = tool_output(os.environ["DIALOGUE_READELF"], "-nW", PROGRAM)
        # "Properties: AArch64 feature: BTI, PAC", on the note's line or
        # the next.
        marked = re.search(rf"\b{label}:\s*(.*)$", notes, re.M)
        if not marked:
            self.skipTest(f"no {label} property: the toolchain's runtime objects lack "
                          "the marking, so the linker leaves it out")
        named = [word.strip() for word in marked.group(1).split(",")]
        for feature in features:
            self.assertIn(feature, named, f"the program is not marked for {feature}")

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
