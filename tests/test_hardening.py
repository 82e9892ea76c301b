"""The built program has the hardening it is built with, as far as the
binary tools can read it off the file:

- Linux (ELF): a position-independent executable (type DYN) with full
  RELRO (a GNU_RELRO segment, and BIND_NOW, so that it is read-only after
  start-up), or, where the platform asks for a static program at a fixed
  address, one (type EXEC) with a GNU_RELRO segment and nothing to bind;
  and a stack protector: main checks its canary and calls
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
The file's headers are read with pyelftools and pefile (binaries.py), the
code with objdump.

  DIALOGUE_OBJDUMP  GNU objdump for the program's target
"""

import functools
import os
import re
import unittest

from binaries import (CONTROL_FLOW_PROPERTIES, ElfFacts, PeFacts, expected_elf_type, is_elf,
                      position_independent, tool_output)
from program import program, run_tests

PROGRAM = program()
IS_ELF = is_elf(PROGRAM)
FACTS = ElfFacts(PROGRAM) if IS_ELF else PeFacts(PROGRAM)
# 32-bit Windows names C symbols with a leading underscore.
MAIN = "main" if IS_ELF else "_main"
# What each processor's own control-flow protection makes the first
# instruction of main, and the flag that makes it.
FIRST_INSTRUCTION = {
    "EM_X86_64": (r"^endbr64\b", "is not marked for indirect branches (-fcf-protection)"),
    "EM_AARCH64": (r"^(paciasp|bti)\b", "neither signs its return address nor is a BTI "
                                        "landing pad (-mbranch-protection=standard)"),
}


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

    @unittest.skipUnless(IS_ELF and FACTS.machine in FIRST_INSTRUCTION,
                         "a processor with control-flow protection")
    def test_main_begins_with_the_processors_control_flow_protection(self):
        pattern, fault = FIRST_INSTRUCTION[FACTS.machine]
        self.assertRegex(self.first_instruction_of_main(), pattern, f"main {fault}")

    @unittest.skipUnless(IS_ELF and FACTS.machine in CONTROL_FLOW_PROPERTIES,
                         "a machine with control-flow features")
    def test_property_note_names_both_features(self):
        if FACTS.control_flow_features is None:
            self.skipTest("no control-flow property: the toolchain's runtime objects lack "
                          "the marking, so the linker leaves it out")
        for feature in CONTROL_FLOW_PROPERTIES[FACTS.machine][1]:
            self.assertIn(feature, FACTS.control_flow_features,
                          f"the program is not marked for {feature}")

    @unittest.skipUnless(IS_ELF, "an ELF program's segments and dynamic section")
    def test_elf_is_position_independent_with_full_relro(self):
        self.assertEqual(FACTS.type, expected_elf_type(),
                         "not the executable that the build links (DYN: position-independent)")
        self.assertIn("GNU_RELRO", FACTS.segment_types, "no GNU_RELRO segment")
        if position_independent():
            self.assertTrue(FACTS.bind_now, "not bound at start-up (BIND_NOW)")
        else:
            # A static program at a fixed address relocates nothing at
            # start-up: there is nothing to bind.
            self.assertNotIn("DYNAMIC", FACTS.segment_types, "has a dynamic section")

    @unittest.skipIf(IS_ELF, "a Windows program's DLL characteristics")
    def test_windows_program_has_aslr_and_dep(self):
        self.assertIn("DYNAMIC_BASE", FACTS.dll_characteristics)
        self.assertIn("NX_COMPAT", FACTS.dll_characteristics)


if __name__ == "__main__":
    run_tests()
