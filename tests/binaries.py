"""What binutils read off the built program: its ELF headers with
readelf, a PE file's symbols with objdump, and its version resource.

  DIALOGUE_READELF  readelf
  DIALOGUE_OBJDUMP  objdump for the program's target (GNU's)
"""

import os
import re
import struct
import subprocess


def tool_output(*command):
    """What a command writes on standard output; it must succeed."""
    done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed: {done.stderr}")
    return done.stdout


def elf_section_names(path):
    """The section names of an ELF file, as readelf lists them."""
    listed = tool_output(os.environ["DIALOGUE_READELF"], "--section-headers", "--wide", path)
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", listed, re.M))


def elf_segment_types(path):
    """The program header types of an ELF file (LOAD, INTERP, ...), as
    readelf names them."""
    listed = tool_output(os.environ["DIALOGUE_READELF"], "--program-headers", "--wide", path)
    return re.findall(r"^\s+([A-Z][A-Z_0-9]+)\s+0x", listed, re.M)


def elf_facts(path):
    """(type, program header types, number of shared libraries needed) of
    an ELF file, as readelf reads them: type DYN is position-independent."""
    readelf = os.environ["DIALOGUE_READELF"]
    header = tool_output(readelf, "--file-header", "--wide", path)
    kind = re.search(r"^\s*Type:\s+(\w+)", header, re.M).group(1)
    dynamic = tool_output(readelf, "--dynamic", "--wide", path)
    return kind, elf_segment_types(path), len(re.findall(r"\(NEEDED\)", dynamic))


def pe_has_symbols(path):
    """Whether a PE file carries a symbol table, as objdump reads it."""
    return "no symbols" not in tool_output(os.environ["DIALOGUE_OBJDUMP"], "--syms", path)


def version_strings(data):
    """The version resource's fixed file version and its string values."""
    signature = data.find(struct.pack("<I", 0xFEEF04BD))
    if signature < 0:
        raise AssertionError("no version resource")
    high, low = struct.unpack_from("<II", data, signature + 8)
    fixed = (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)
    values = {}
    for key in ("FileDescription", "FileVersion", "OriginalFilename",
                "ProductName", "ProductVersion"):
        # A String entry: its key and its value in UTF-16, each ended by a
        # NUL and the value aligned to four bytes.
        match = re.search(re.escape(key.encode("utf-16-le")) + rb"\0\0(?:\0\0)?"
                          + rb"((?:[^\0].|\0[^\0])*?)\0\0", data, re.S)
        values[key] = match and match.group(1).decode("utf-16-le")
    return fixed, values
