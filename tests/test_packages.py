"""The release package of this build, as a user gets it: made with CPack
into a folder of its own, checked against its checksum file, unpacked, and
its program run from there. It carries the license, the changelog and
the documents in English and in Finnish, and a second build from the
source tarball of the same tree, unpacked elsewhere and built under other
settings, makes the same package. (Debian's checker: test_lintian.py.)

  DIALOGUE_CMAKE, DIALOGUE_CPACK  cmake and cpack
  DIALOGUE_CPACK_CONFIG      the build's CPack configuration
  DIALOGUE_PACKAGE_GENERATOR DEB, TGZ or ZIP
  DIALOGUE_VERSION           the project's version
  DIALOGUE_PROCESSOR         the processor the build is for, such as x86_64
  DIALOGUE_PRESET            the configure preset of the build, if any
  DIALOGUE_BUILD_DIR         the build's folder
  DIALOGUE_DPKG_DEB          dpkg-deb (DEB)
  DIALOGUE_DIFFOSCOPE        diffoscope, which shows how packages differ, if found
  DIALOGUE_GROFF             groff, which renders the manual page (DEB, TGZ)
  DIALOGUE_MAX_SIZE          most bytes the packaged program may have, if any
"""

import calendar
import gzip
import hashlib
import io
import json
import os
import re
import shutil
import stat
import struct
import subprocess
import tarfile
import tempfile
import unittest
import zipfile

from dialogue import STDLIB, built_locale, expected_output, run_batch, run_tests
from elsewhere import (PACKING_ENVIRONMENT, SOURCE_DIR, extract_tarball, give_to,
                       other_settings, place_for_a_second_build, unpack_source)

GENERATOR = os.environ["DIALOGUE_PACKAGE_GENERATOR"]
VERSION = os.environ["DIALOGUE_VERSION"]
PRESET = os.environ.get("DIALOGUE_PRESET", "")
MAX_SIZE = int(os.environ.get("DIALOGUE_MAX_SIZE") or 0)
# The processor the build is for, which the tarball's name says.
MACHINE = os.environ["DIALOGUE_PROCESSOR"]

# The package's file name, and where its parts lie once unpacked.
LAYOUT = {
    "DEB": (f"kysely_{VERSION}_amd64.deb", {
        "program": "usr/bin/kysely",
        "manual page": "usr/share/man/man1/kysely.1.gz",
        "Finnish manual page": "usr/share/man/fi/man1/kysely.1.gz",
        "README": "usr/share/doc/kysely/README.md",
        "Finnish README": "usr/share/doc/kysely/README.fi.md",
        "license": "usr/share/doc/kysely/copyright",
        "changelog": "usr/share/doc/kysely/changelog.gz"}),
    "TGZ": (f"kysely-{VERSION}-linux-{MACHINE}.tar.gz", {
        "program": f"kysely-{VERSION}-linux-{MACHINE}/bin/kysely",
        "manual page": f"kysely-{VERSION}-linux-{MACHINE}/share/man/man1/kysely.1.gz",
        "Finnish manual page": f"kysely-{VERSION}-linux-{MACHINE}/share/man/fi/man1/kysely.1.gz",
        "README": f"kysely-{VERSION}-linux-{MACHINE}/share/doc/kysely/README.md",
        "Finnish README": f"kysely-{VERSION}-linux-{MACHINE}/share/doc/kysely/README.fi.md",
        "license": f"kysely-{VERSION}-linux-{MACHINE}/share/doc/kysely/LICENSE",
        "changelog": f"kysely-{VERSION}-linux-{MACHINE}/share/doc/kysely/CHANGELOG.md"}),
    "ZIP": (f"kysely-{VERSION}-win32.zip", {
        "program": f"kysely-{VERSION}-win32/kysely.exe",
        "README": f"kysely-{VERSION}-win32/README.md",
        "Finnish README": f"kysely-{VERSION}-win32/README.fi.md",
        "license": f"kysely-{VERSION}-win32/LICENSE",
        "changelog": f"kysely-{VERSION}-win32/CHANGELOG.md"}),
}
PACKAGE_NAME, PARTS = LAYOUT[GENERATOR]



def make_package(cpack_config, into, env=PACKING_ENVIRONMENT, **settings):
    """Makes the package of a build with CPack; returns its path. settings
    are subprocess.run's, such as umask and user."""
    made = subprocess.run([os.environ["DIALOGUE_CPACK"], "-G", GENERATOR, "--config",
                           cpack_config, "-B", into],
                          capture_output=True, text=True, timeout=300, env=env, **settings)
    if made.returncode != 0:
        raise AssertionError(f"cpack failed:\n{made.stdout}{made.stderr}")
    return os.path.join(into, PACKAGE_NAME)


def setUpModule():
    global folder, package, unpacked
    folder = tempfile.TemporaryDirectory()
    unittest.addModuleCleanup(folder.cleanup)
    package = make_package(os.environ["DIALOGUE_CPACK_CONFIG"], folder.name)
    unpacked = os.path.join(folder.name, "unpacked")
    if GENERATOR == "DEB":
        subprocess.run([os.environ["DIALOGUE_DPKG_DEB"], "-x", package, unpacked],
                       check=True, timeout=60)
    elif GENERATOR == "TGZ":
        extract_tarball(package, unpacked)
    else:
        with zipfile.ZipFile(package) as archive:
            archive.extractall(unpacked)


def part(name):
    return os.path.join(unpacked, PARTS[name])


def elf_section_names(data):
    """The section names of a 64-bit little-endian ELF file."""
    shoff, = struct.unpack_from("<Q", data, 40)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 58)
    headers = [struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names_offset = headers[shstrndx][4]
    return {data[names_offset + h[0]:data.index(b"\0", names_offset + h[0])].decode()
            for h in headers}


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


def gzip_header_facts(path):
    """(magic, name flag, time, extra flags) of a gzip file's header: for
    gzip -9n, no name, no time and best compression: (b"\\x1f\\x8b", 0, 0, 2)."""
    with open(path, "rb") as file:
        header = file.read(10)
    flags, mtime, extra_flags = struct.unpack_from("<BIB", header, 3)
    return header[:2], flags & 0x08, mtime, extra_flags


def deb_member_headers(path):
    """The members of a Debian package, an ar archive, in their order:
    (name, uid, gid, octal mode) of each."""
    with open(path, "rb") as file:
        data = file.read()
    if not data.startswith(b"!<arch>\n"):
        raise AssertionError(f"{path} is not an ar archive")
    headers, offset = [], 8
    while offset < len(data):
        header = data[offset:offset + 60]
        name = header[:16].decode().strip().rstrip("/")
        uid, gid, mode = (header[start:end].decode().strip()
                          for start, end in ((28, 34), (34, 40), (40, 48)))
        headers.append((name, uid, gid, mode))
        size = int(header[48:58])
        offset += 60 + size + size % 2
    return headers


def deb_tar(path, option="--fsys-tarfile"):
    """A tar archive of a Debian package, as bytes: its files, or with
    --ctrl-tarfile its control files."""
    return subprocess.run([os.environ["DIALOGUE_DPKG_DEB"], option, path],
                          capture_output=True, check=True, timeout=60).stdout


def archive_listings(path):
    """The archives of a package, each a list of (name, uid, gid) of its
    files and folders in their order: a Debian package's control files
    and its files, the one archive of a tarball or a ZIP."""
    if GENERATOR == "ZIP":
        with zipfile.ZipFile(path) as archive:
            return [[(info.filename, *zip_unix_owner(info.extra))
                     for info in archive.infolist()]]
    if GENERATOR == "DEB":
        archives = [tarfile.open(fileobj=io.BytesIO(deb_tar(path, option)))
                    for option in ("--ctrl-tarfile", "--fsys-tarfile")]
    else:
        archives = [tarfile.open(path)]
    listings = []
    for archive in archives:
        with archive:
            listings.append([(member.name, member.uid, member.gid)
                             for member in archive.getmembers()])
    return listings


def zip_unix_owner(extra):
    """uid and gid from a ZIP entry's Info-ZIP Unix field (0x7875), or
    (0, 0) where it has none."""
    offset = 0
    while offset + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, offset)
        if tag == 0x7875:
            uid_size = extra[offset + 5]
            uid = int.from_bytes(extra[offset + 6:offset + 6 + uid_size], "little")
            gid_size = extra[offset + 6 + uid_size]
            gid_start = offset + 7 + uid_size
            return uid, int.from_bytes(extra[gid_start:gid_start + gid_size], "little")
        offset += 4 + size
    return 0, 0


def in_name_order(names):
    """Whether names are as a sorted walk lists them: each folder's entries
    by name, each folder just before its contents."""
    return names == sorted(names, key=lambda name: name.rstrip("/").split("/"))


def installed_size(data_tar):
    """Installed-Size as dpkg-gencontrol computes it for the files of a
    Debian package: KiB rounded up for each regular file and symbolic
    link, 1 for anything else, folders and the root folder included."""
    with tarfile.open(fileobj=io.BytesIO(data_tar)) as archive:
        members = archive.getmembers()
    has_root = any(os.path.normpath(member.name) == "." for member in members)
    kib = 0 if has_root else 1  # the root folder counts, listed or not
    for member in members:
        if member.isfile() or member.issym():
            kib += -(-(member.size if member.isfile() else len(member.linkname)) // 1024)
        else:
            kib += 1
    return kib


def file_times(path):
    """The set of modification times, in seconds since 1970, that a package
    records for its files and folders."""
    if GENERATOR == "ZIP":
        with zipfile.ZipFile(path) as archive:
            # Local times, which the packages make at UTC.
            return {calendar.timegm(info.date_time + (0, 0, 0)) for info in archive.infolist()}
    if GENERATOR == "DEB":
        archive = tarfile.open(fileobj=io.BytesIO(deb_tar(path)))
    else:
        archive = tarfile.open(path)
    with archive:
        return {member.mtime for member in archive.getmembers()}


def newest_release_epoch():
    """Midnight UTC of the newest release's date in CHANGELOG.md."""
    with open(os.path.join(SOURCE_DIR, "CHANGELOG.md")) as file:
        year, month, day = re.search(r"^## \S+ - (\d{4})-(\d\d)-(\d\d)$", file.read(),
                                     re.M).groups()
    return calendar.timegm((int(year), int(month), int(day), 0, 0, 0))


def last_commit_time():
    """The time of the source's last commit, or None without git history:
    in an unpacked source tarball, the time its file SOURCE_DATE_EPOCH
    records, else git's."""
    recorded = os.path.join(SOURCE_DIR, "SOURCE_DATE_EPOCH")
    if os.path.exists(recorded):
        with open(recorded) as file:
            return int(file.read())
    git = shutil.which("git")
    if not git:
        return None
    log = subprocess.run([git, "-C", SOURCE_DIR, "log", "-1", "--format=%ct"],
                         capture_output=True, text=True, timeout=60)
    return int(log.stdout) if log.returncode == 0 and log.stdout.strip() else None


def released_presets():
    """The presets whose packages are released: those with a package
    preset. The others need not be reproducible: AddressSanitizer, for
    one, writes the source's path into the program."""
    with open(os.path.join(SOURCE_DIR, "CMakePresets.json")) as file:
        return {preset["name"] for preset in json.load(file)["packagePresets"]}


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
        # Each README says at its top where the other one is.
        with open(part("README"), "rb") as file:
            self.assertTrue(file.read().startswith(
                b"# kysely\n\nThis README in Finnish: [README.fi.md](README.fi.md).\n"))
        with open(part("Finnish README"), "rb") as file:
            self.assertTrue(file.read().startswith(
                "# kysely\n\nTämä ohje englanniksi: [README.md](README.md).\n".encode()))
        # The developers' notes stay in the source tree.
        for root, _, files in os.walk(unpacked):
            self.assertNotIn("HACKING.md", files, root)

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
            # As Debian's dh_strip leaves a program: no symbols, and neither
            # the compilers' .comment nor .note.
            sections = elf_section_names(data)
            for unneeded in (".symtab", ".comment", ".note"):
                self.assertFalse(unneeded in sections, f"has a {unneeded} section")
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
    def test_manual_pages_are_compressed_as_debian_does_and_render_clean(self):
        for name, sections in (
                ("manual page", ("NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "EXAMPLES")),
                ("Finnish manual page", ("NIMI", "YLEISKATSAUS", "KUVAUS", "PALUUARVO",
                                         "ESIMERKKEJÄ"))):
            with self.subTest(name):
                self.assertEqual(gzip_header_facts(part(name)), (b"\x1f\x8b", 0, 0, 2))
                with gzip.open(part(name)) as file:
                    page = file.read()
                for section in sections:
                    self.assertIn(f"\n.SH {section}\n".encode(), page)
                self.assertIn(f"kysely {VERSION}".encode(), page)
                # -k: the Finnish page is UTF-8, which preconv hands over to
                # groff, as man does.
                rendered = subprocess.run([os.environ["DIALOGUE_GROFF"], "-k", "-man", "-ww",
                                           "-Tutf8"], input=page, capture_output=True,
                                          timeout=60)
                self.assertEqual(rendered.stderr, b"")
                self.assertEqual(rendered.returncode, 0)
                self.assertIn(b"Luvut olivat 5 ja 3.14", rendered.stdout)

    @unittest.skipIf(GENERATOR == "ZIP", "Windows has no manual pages")
    def test_man_shows_the_page_of_the_language_asked_for(self):
        man = shutil.which("man")
        if not man:
            self.skipTest("man not found (Debian package man-db)")
        manpath = os.path.dirname(os.path.dirname(part("manual page")))
        locales = tempfile.TemporaryDirectory()
        self.addCleanup(locales.cleanup)
        try:
            finnish = built_locale("fi_FI.UTF-8", locales.name)
        except unittest.SkipTest as missing:
            finnish = missing
        for options, environment, expected in (
                (["-L", "fi"], {}, "KUVAUS"),
                ([], finnish, "KUVAUS"),
                ([], {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}, "DESCRIPTION"),
                (["-L", "en"], {}, "DESCRIPTION")):
            with self.subTest(options=options, environment=environment):
                if isinstance(environment, unittest.SkipTest):
                    self.skipTest(f"no Finnish locale: {environment}")
                shown = subprocess.run(
                    [man, *options, "kysely"], capture_output=True, text=True, timeout=60,
                    env={**os.environ, "MANPATH": manpath, "MANPAGER": "cat",
                         "MANWIDTH": "80", **environment})
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertRegex(shown.stdout, rf"(?m)^{expected}$")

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
        # The sizes of the files, not of the folders, which are the
        # filesystem's business.
        self.assertEqual(field("Installed-Size"), str(installed_size(deb_tar(package))))

    def test_files_in_name_order_owned_by_root(self):
        # Not in the order that the builder's filesystem lists a folder,
        # nor owned by the user who packed them.
        for listing in archive_listings(package):
            names = [name for name, _, _ in listing]
            self.assertTrue(in_name_order(names), f"not in name order: {names}")
            self.assertEqual({(uid, gid) for _, uid, gid in listing}, {(0, 0)}, listing)
        if GENERATOR == "DEB":
            # The ar archive's own headers: fixed, whatever the umask.
            self.assertEqual(deb_member_headers(package), [
                ("debian-binary", "0", "0", "100644"),
                ("control.tar.gz", "0", "0", "100644"),
                ("data.tar.gz", "0", "0", "100644")])

    def test_carries_the_mit_license(self):
        holders = "2026 The kysely authors"
        with open(os.path.join(SOURCE_DIR, "LICENSE")) as file:
            license_text = file.read()
        self.assertTrue(license_text.startswith(
            f"MIT License\n\nCopyright (c) {holders}\n\n"
            "Permission is hereby granted, free of charge,"), "LICENSE is not the MIT license")
        with open(part("license")) as file:
            carried = file.read()
        if GENERATOR != "DEB":
            self.assertEqual(carried, license_text)
            return
        # Debian's machine-readable copyright format, the license's text in a
        # field of its own: each line indented by one space, " ." for an
        # empty line.
        header, files = carried.split("\n\n", 1)
        self.assertIn("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
                      header.splitlines())
        fields = files.split("\nLicense: Expat\n")
        self.assertEqual(len(fields), 2, "no 'License: Expat' field")
        self.assertEqual(fields[0], f"Files: *\nCopyright: {holders}")
        permission = license_text.split(f"Copyright (c) {holders}\n\n")[1]
        self.assertEqual(re.sub(r"^ \.?", "", fields[1], flags=re.M), permission)

    def test_changelog_begins_with_this_version(self):
        if GENERATOR != "DEB":
            with open(part("changelog")) as file:
                # The first release heading is this version's.
                self.assertRegex(file.read(),
                                 rf"^# Changelog\n(?:(?!## ).*\n)*## {re.escape(VERSION)} - ")
            return
        # A native Debian package's changelog: Debian's format, gzip -9n.
        self.assertEqual(gzip_header_facts(part("changelog")), (b"\x1f\x8b", 0, 0, 2))
        with gzip.open(part("changelog"), "rt") as file:
            entries = file.read()
        self.assertRegex(entries, rf"^kysely \({re.escape(VERSION)}\) unstable; urgency=medium\n\n"
                                  r"  \* .+\n(.*\n)*? -- .+ <.+@.+>  \w{3}, \d\d \w{3} \d{4} "
                                  r"\d\d:\d\d:\d\d \+0000\n")

    def test_files_carry_the_last_commit_time_else_the_release_date(self):
        self.assertEqual(file_times(package), {self.zip_time(last_commit_time()
                                                             or newest_release_epoch())})
        # Without git history, as in a copy of the source without it; an
        # unpacked source tarball has the time of its commit all the same.
        with tempfile.TemporaryDirectory() as into:
            without_git = make_package(os.environ["DIALOGUE_CPACK_CONFIG"], into,
                                       {**PACKING_ENVIRONMENT, "GIT_DIR": into})
            in_a_tarball = os.path.exists(os.path.join(SOURCE_DIR, "SOURCE_DATE_EPOCH"))
            self.assertEqual(file_times(without_git), {self.zip_time(
                last_commit_time() if in_a_tarball else newest_release_epoch())})

    @staticmethod
    def zip_time(epoch):
        """A time as a package records it: a ZIP's in whole two seconds."""
        return epoch - epoch % 2 if GENERATOR == "ZIP" else epoch

    def test_second_build_elsewhere_makes_the_same_package(self):
        if not PRESET:
            self.skipTest("the build was configured without a preset, which a "
                          "second build would repeat")
        if PRESET not in released_presets():
            self.skipTest(f"the preset {PRESET} makes no release package")
        folder, user = place_for_a_second_build(self, "second build")
        with tempfile.TemporaryDirectory(dir=folder) as elsewhere:
            home = os.path.join(elsewhere, "home")
            os.mkdir(home)
            settings, described = other_settings(home)
            # The release's source tarball, unpacked: no git anywhere.
            source = unpack_source(elsewhere)
            if user:
                settings.update(user)
                give_to(user, elsewhere)
            print(f"second build: from the source tarball, in {elsewhere} ({'tmpfs' if folder == '/dev/shm' else folder}), "
                  f"as {'nobody' if user else 'this user'}, {described}", flush=True)
            cmake = os.environ["DIALOGUE_CMAKE"]
            for step in ([cmake, "--preset", PRESET, "-DBUILD_TESTING=OFF"],
                         [cmake, "--build", "--preset", PRESET]):
                built = subprocess.run(step, cwd=source, capture_output=True, text=True,
                                       timeout=600, **settings)
                self.assertEqual(built.returncode, 0, f"{step}:\n{built.stdout}{built.stderr}")
            packages = os.path.join(elsewhere, "packages")
            again = make_package(os.path.join(source, "build", PRESET, "CPackConfig.cmake"),
                                 packages, **settings)
            self.assert_same_package(package, again)

    def assert_same_package(self, first, second):
        """The same bytes, in the whole file and in its checksum file."""
        def same(suffix):
            with open(first + suffix, "rb") as one, open(second + suffix, "rb") as other:
                return one.read() == other.read()
        if same("") and same(".sha256"):
            return
        diffoscope = os.environ.get("DIALOGUE_DIFFOSCOPE")
        shown = (subprocess.run([diffoscope, "--text", "-", first, second],
                                capture_output=True, text=True, timeout=300).stdout
                 if diffoscope else "(diffoscope, Debian package diffoscope, would show how)")
        self.fail(f"a second build made another package:\n{shown}")


if __name__ == "__main__":
    run_tests()
