"""The release package of this build, as a user gets it: made with CPack
into a folder of its own, checked against its checksum file, unpacked, and
its program run from there.

  DIALOGUE_CPACK             cpack, and DIALOGUE_CPACK_CONFIG its configuration
  DIALOGUE_PACKAGE_GENERATOR DEB, TGZ or ZIP
  DIALOGUE_VERSION           the project's version
  DIALOGUE_DPKG_DEB          dpkg-deb (DEB)
  DIALOGUE_GROFF             groff, which renders the manual page (DEB, TGZ)
  DIALOGUE_MAX_SIZE          most bytes the packaged program may have, if any
"""

import gzip
import hashlib
import os
import re
import stat
import struct
import subprocess
import tarfile
import tempfile
import unittest
import zipfile

from dialogue import STDLIB, expected_output, run_batch, run_tests

GENERATOR = os.environ["DIALOGUE_PACKAGE_GENERATOR"]
VERSION = os.environ["DIALOGUE_VERSION"]
MAX_SIZE = int(os.environ.get("DIALOGUE_MAX_SIZE") or 0)

# The package's file name, and where its parts lie once unpacked.
LAYOUT = {
    "DEB": (f"kysely_{VERSION}_amd64.deb", {
        "program": "usr/bin/kysely",
        "manual page": "usr/share/man/man1/kysely.1.gz",
        "README": "usr/share/doc/kysely/README.md"}),
    "TGZ": (f"kysely-{VERSION}-Linux.tar.gz", {
        "program": f"kysely-{VERSION}-Linux/bin/kysely",
        "manual page": f"kysely-{VERSION}-Linux/share/man/man1/kysely.1.gz",
        "README": f"kysely-{VERSION}-Linux/share/doc/kysely/README.md"}),
    "ZIP": (f"kysely-{VERSION}-win32.zip", {
        "program": f"kysely-{VERSION}-win32/kysely.exe",
        "README": f"kysely-{VERSION}-win32/README.md"}),
}
PACKAGE_NAME, PARTS = LAYOUT[GENERATOR]


def setUpModule():
    global folder, package, unpacked
    folder = tempfile.TemporaryDirectory()
    unittest.addModuleCleanup(folder.cleanup)
    made = subprocess.run([os.environ["DIALOGUE_CPACK"], "-G", GENERATOR, "--config",
                           os.environ["DIALOGUE_CPACK_CONFIG"], "-B", folder.name],
                          capture_output=True, text=True, timeout=300)
    if made.returncode != 0:
        raise AssertionError(f"cpack failed:\n{made.stdout}{made.stderr}")
    package = os.path.join(folder.name, PACKAGE_NAME)
    unpacked = os.path.join(folder.name, "unpacked")
    if GENERATOR == "DEB":
        subprocess.run([os.environ["DIALOGUE_DPKG_DEB"], "-x", package, unpacked],
                       check=True, timeout=60)
    elif GENERATOR == "TGZ":
        with tarfile.open(package) as archive:
            # Pythons that have extraction filters warn when none is given.
            safe = {"filter": "data"} if hasattr(tarfile, "data_filter") else {}
            archive.extractall(unpacked, **safe)
    else:
        with zipfile.ZipFile(package) as archive:
            archive.extractall(unpacked)


def part(name):
    return os.path.join(unpacked, PARTS[name])


def elf_has_symbol_table(data):
    """Whether a 64-bit ELF file has a .symtab section."""
    shoff, = struct.unpack_from("<Q", data, 40)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 58)
    headers = [struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names_offset = headers[shstrndx][4]
    names = [data[names_offset + h[0]:data.index(b"\0", names_offset + h[0])] for h in headers]
    return b".symtab" in names


def pe_symbol_count(data):
    """NumberOfSymbols of a PE file's COFF header: 0 once stripped."""
    pe_offset, = struct.unpack_from("<I", data, 0x3C)
    if data[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise AssertionError("not a PE file")
    return struct.unpack_from("<I", data, pe_offset + 4 + 12)[0]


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


class PackageTest(unittest.TestCase):

    def test_checksum_file_matches(self):
        with open(package + ".sha256") as file:
            checksum, name = file.read().split()
        with open(package, "rb") as file:
            self.assertEqual(checksum, hashlib.sha256(file.read()).hexdigest())
        self.assertEqual(name, PACKAGE_NAME)

    def test_holds_its_parts(self):
        for name in PARTS:
            with self.subTest(name):
                self.assertTrue(os.path.isfile(part(name)), f"{PARTS[name]} is missing")
        with open(part("README"), "rb") as file:
            self.assertIn(b"# kysely", file.read())

    def test_program_runs_the_dialogue_from_the_package(self):
        if GENERATOR != "ZIP":  # a ZIP keeps no Unix modes, nor needs them
            self.assertTrue(os.stat(part("program")).st_mode & stat.S_IXUSR)
        result = run_batch(b"5\n3.14\nx\n", program=part("program"))
        self.assertEqual(result.stdout, expected_output("5", "3.14", b"x"))
        self.assertEqual(result.returncode, 0)

    def test_program_is_stripped(self):
        with open(part("program"), "rb") as file:
            data = file.read()
        print(f"{PARTS['program']}: {len(data)} bytes", flush=True)
        if GENERATOR == "ZIP":
            self.assertEqual(pe_symbol_count(data), 0, "has a symbol table")
        else:
            self.assertFalse(elf_has_symbol_table(data), "has a symbol table")
        if MAX_SIZE:
            self.assertLessEqual(len(data), MAX_SIZE)

    @unittest.skipUnless(GENERATOR == "ZIP", "a Windows program's resource")
    def test_windows_program_carries_its_version(self):
        with open(part("program"), "rb") as file:
            fixed, values = version_strings(file.read())
        self.assertEqual(".".join(map(str, fixed)), VERSION + ".0")
        self.assertEqual(values["FileVersion"], VERSION)
        self.assertEqual(values["ProductVersion"], VERSION)
        self.assertEqual(values["ProductName"], "kysely")
        self.assertEqual(values["OriginalFilename"], "kysely.exe")
        self.assertTrue(values["FileDescription"])

    @unittest.skipIf(GENERATOR == "ZIP", "Windows has no manual pages")
    def test_manual_page_is_compressed_as_debian_does_and_renders_clean(self):
        with open(part("manual page"), "rb") as file:
            header = file.read(10)
        # gzip -9n: no file name, no time, best compression.
        flags, mtime, extra_flags = struct.unpack_from("<BIB", header, 3)
        self.assertEqual((header[:2], flags & 0x08, mtime, extra_flags),
                         (b"\x1f\x8b", 0, 0, 2))
        with gzip.open(part("manual page")) as file:
            page = file.read()
        for section in (b"NAME", b"SYNOPSIS", b"DESCRIPTION", b"EXIT STATUS", b"EXAMPLES"):
            self.assertIn(b"\n.SH " + section + b"\n", page)
        self.assertIn(f"kysely {VERSION}".encode(), page)
        rendered = subprocess.run([os.environ["DIALOGUE_GROFF"], "-man", "-ww", "-Tutf8"],
                                  input=page, capture_output=True, timeout=60)
        self.assertEqual(rendered.stderr, b"")
        self.assertEqual(rendered.returncode, 0)
        self.assertIn(b"Luvut olivat 5 ja 3.14", rendered.stdout)

    @unittest.skipUnless(GENERATOR == "DEB", "a Debian package's control fields")
    def test_debian_package_fields(self):
        def field(name):
            return subprocess.run([os.environ["DIALOGUE_DPKG_DEB"], "-f", package, name],
                                  capture_output=True, text=True, check=True,
                                  timeout=60).stdout.strip()
        self.assertEqual(field("Package"), "kysely")
        self.assertEqual(field("Version"), VERSION)
        self.assertEqual(field("Architecture"), "amd64")
        self.assertTrue(field("Maintainer"))
        self.assertRegex(field("Description"), r"^\S.*\n .+")
        # From the program's shared libraries, by dpkg-shlibdeps.
        cxx_runtime = {"libstdc++": "libstdc++6", "libc++": "libc++1"}[STDLIB]
        for library in ("libc6", cxx_runtime):
            self.assertRegex(field("Depends"), rf"(^|, ){re.escape(library)}(-\d+)? \(>= [\d.:]+\)")


if __name__ == "__main__":
    run_tests()
