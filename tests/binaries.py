"""What the built program is as a file, read as data: an ELF file's
headers, segments, dynamic section and notes with pyelftools (Debian's
python3-pyelftools), a PE file's headers, imports and version resource
with pefile (python3-pefile). The code itself is read with GNU objdump.

  DIALOGUE_OBJDUMP               objdump for the program's target (GNU's)
  DIALOGUE_POSITION_INDEPENDENT  OFF where the build links no
                                 position-independent program: for
                                 Windows, and for a static Linux program
                                 at a fixed address
"""

import os
import subprocess


def tool_output(*command):
    """What a command writes on standard output; it must succeed."""
    done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed: {done.stderr}")
    return done.stdout


def position_independent():
    """Whether a Linux program of this build is position-independent: all
    are, but a static one on a platform whose C library links no static
    PIE (its toolchain file says so)."""
    return os.environ.get("DIALOGUE_POSITION_INDEPENDENT", "ON") == "ON"


def expected_elf_type():
    """The ELF type that a Linux program of this build must have: DYN,
    position-independent, or EXEC, at a fixed address."""
    return "DYN" if position_independent() else "EXEC"


def is_elf(path):
    with open(path, "rb") as file:
        return file.read(4) == b"\x7fELF"


# The GNU property notes' control-flow features, by machine: the property
# type and its bits (the ELF ABIs' values, which pyelftools may not name).
CONTROL_FLOW_PROPERTIES = {
    "EM_X86_64": (0xc0000002, {"IBT": 1, "SHSTK": 2}),
    "EM_AARCH64": (0xc0000000, {"BTI": 1, "PAC": 2}),
}
_PROPERTY_NAMES = {"GNU_PROPERTY_X86_FEATURE_1_AND": 0xc0000002,
                   "GNU_PROPERTY_AARCH64_FEATURE_1_AND": 0xc0000000}


class ElfFacts:
    """An ELF file's facts: type ("DYN" is position-independent), machine
    ("EM_X86_64"), segment types ("LOAD", "INTERP", ...), section names,
    the shared libraries it needs, whether it is bound at start-up
    (BIND_NOW), and the control-flow features its GNU property note names
    (None where it has no such property)."""

    def __init__(self, path):
        from elftools.elf.elffile import ELFFile
        with open(path, "rb") as file:
            elf = ELFFile(file)
            self.type = elf.header.e_type.removeprefix("ET_")
            self.machine = elf.header.e_machine
            self.segment_types = [segment.header.p_type.removeprefix("PT_")
                                  for segment in elf.iter_segments()]
            self.section_names = {section.name for section in elf.iter_sections()}
            self.needed, self.bind_now = [], False
            dynamic = elf.get_section_by_name(".dynamic")
            for tag in dynamic.iter_tags() if dynamic else ():
                if tag.entry.d_tag == "DT_NEEDED":
                    self.needed.append(tag.needed)
                elif tag.entry.d_tag == "DT_FLAGS" and tag.entry.d_val & 0x8:  # DF_BIND_NOW
                    self.bind_now = True
            self.control_flow_features = self._features(elf)

    def _features(self, elf):
        if self.machine not in CONTROL_FLOW_PROPERTIES:
            return None
        wanted, bits = CONTROL_FLOW_PROPERTIES[self.machine]
        section = elf.get_section_by_name(".note.gnu.property")
        for note in section.iter_notes() if section else ():
            if note["n_type"] != "NT_GNU_PROPERTY_TYPE_0":
                continue
            for prop in note["n_desc"]:
                kind = _PROPERTY_NAMES.get(prop["pr_type"], prop["pr_type"])
                if kind != wanted:
                    continue
                data = prop["pr_data"]
                value = int.from_bytes(data[:4], "little") if isinstance(data, bytes) else data
                return {name for name, bit in bits.items() if value & bit}
        return None


class PeFacts:
    """A PE file's facts: machine ("IMAGE_FILE_MACHINE_I386"), PE32 or
    PE32+, subsystem ("IMAGE_SUBSYSTEM_WINDOWS_CUI"), the DLLs it imports,
    its DLL characteristics' flags ("DYNAMIC_BASE", "NX_COMPAT"), whether
    it carries a symbol table, and its version resource: the fixed file
    version and the string values."""

    def __init__(self, path):
        import pefile
        pe = pefile.PE(path)
        try:
            self.machine = pefile.MACHINE_TYPE.get(pe.FILE_HEADER.Machine)
            self.is_pe32 = pe.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE
            self.subsystem = pefile.SUBSYSTEM_TYPE.get(pe.OPTIONAL_HEADER.Subsystem)
            self.imports = [entry.dll.decode() for entry in
                            getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
            self.dll_characteristics = {
                name.removeprefix("IMAGE_DLLCHARACTERISTICS_")
                for name, value in pefile.DLL_CHARACTERISTICS.items()
                if isinstance(name, str) and pe.OPTIONAL_HEADER.DllCharacteristics & value}
            self.has_symbols = (pe.FILE_HEADER.PointerToSymbolTable != 0
                                and pe.FILE_HEADER.NumberOfSymbols > 0)
            self.fixed_version, self.version_strings = None, {}
            for fixed in getattr(pe, "VS_FIXEDFILEINFO", []):
                self.fixed_version = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                                      fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF)
            for info in getattr(pe, "FileInfo", []):
                for entry in info:
                    for table in getattr(entry, "StringTable", []):
                        self.version_strings.update(
                            {key.decode(): value.decode() for key, value in table.entries.items()})
        finally:
            pe.close()
