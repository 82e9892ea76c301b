"""The release package of this build, as a user gets it: made with CPack
into a folder of its own, checked against its checksum file, unpacked, and
its program run from there. It carries the license, the changelog and
the documents in English and in Finnish, and a second build from the
source tarball of the same tree, unpacked elsewhere and built under other
settings, makes the same package. What it holds is what README.md's
"Get it" table says (see packages.py). (Debian's checker: test_lintian.py.)

  DIALOGUE_CMAKE             cmake
  DIALOGUE_CPACK_CONFIG      the build's CPack configuration
  DIALOGUE_BUILD_DIR         the build's folder
  DIALOGUE_DIFFOSCOPE        diffoscope, which shows how packages differ, if found
  DIALOGUE_GROFF             groff, which renders the manual page (DEB, TGZ)
  DIALOGUE_MAX_SIZE          most bytes the packaged program may have, if any
  DIALOGUE_CPACK             cpack
  DIALOGUE_PACKAGE_GENERATOR DEB, TGZ or ZIP
  DIALOGUE_VERSION           the project's version
  DIALOGUE_PRESET            the configure preset of the build, if any
  DIALOGUE_DPKG_DEB          dpkg-deb (DEB)
  DIALOGUE_DPKG_GENCONTROL   dpkg-gencontrol, which counts a Debian package's Installed-Size (DEB)
"""

import gzip
import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest
import zipfile

from binaries import ElfFacts, PeFacts
from console_session import ConsoleSession
from documents import SOURCE_DIR, read
from elsewhere import (assert_checksum_file, assert_same_release, extract_tarball,
                       packing_environment, second_build)
from packages import (archive_listings, deb_member_headers, debian_architecture,
                      file_times, gzip_header_facts, in_name_order, installed_size,
                      last_commit_time, listed_files, make_package, newest_release_epoch,
                      package_files, parts, released_presets)
from program import (PROMPTS, built_locale, echo_sentence, expected_output, run_batch,
                     run_tests, standard_library)

GENERATOR = os.environ["DIALOGUE_PACKAGE_GENERATOR"]
VERSION = os.environ["DIALOGUE_VERSION"]
PRESET = os.environ.get("DIALOGUE_PRESET", "")
MAX_SIZE = int(os.environ.get("DIALOGUE_MAX_SIZE") or 0)
ROLES_OF_EVERY_PACKAGE = ("program", "README", "Finnish README", "license", "changelog")
# What the Windows launcher, kysely.cmd, says once the program has ended.
LAUNCHER_LINE = b"Ohjelman paluuarvo oli %d. Sulje ikkuna painamalla esimerkiksi Enter."


def debian_control_field(name):
    """A field of packaging/debian/control, its continuation lines kept."""
    text = read("packaging/debian/control")
    return re.search(rf"^{name}: (.*(?:\n .*)*)$", text, re.M).group(1)


class PackageTest(unittest.TestCase):
    """The package, made once for all the tests, and unpacked."""

    @classmethod
    def setUpClass(cls):
        folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(folder.cleanup)
        cls.package = make_package(os.environ["DIALOGUE_CPACK_CONFIG"], folder.name, GENERATOR)
        cls.name = os.path.basename(cls.package)
        # What README.md says the package holds, and what each file is.
        cls.files = listed_files(cls.name, VERSION)
        cls.parts = parts(cls.files)
        cls.unpacked = os.path.join(folder.name, "unpacked")
        if GENERATOR == "DEB":
            subprocess.run([os.environ["DIALOGUE_DPKG_DEB"], "-x", cls.package, cls.unpacked],
                           check=True, timeout=60)
        elif GENERATOR == "TGZ":
            extract_tarball(cls.package, cls.unpacked)
        else:
            with zipfile.ZipFile(cls.package) as archive:
                archive.extractall(cls.unpacked)

    def part(self, name):
        if name not in self.parts:
            self.fail(f"README.md lists no {name} in {self.name}")
        return os.path.join(self.unpacked, self.parts[name].lstrip("/"))

    def test_checksum_file_matches(self):
        assert_checksum_file(self, self.package)

    def test_holds_what_the_readme_says(self):
        self.assertEqual(package_files(self.package), sorted(self.files),
                         f"{self.name} holds other files than README.md's Get it table says")
        # Each package carries the program, its documents in both
        # languages, the license and the changelog.
        needed = set(ROLES_OF_EVERY_PACKAGE) | ({"launcher"} if GENERATOR == "ZIP" else
                                                {"manual page", "Finnish manual page"})
        self.assertEqual(needed - set(self.parts), set(), "not listed in README.md")
        # Each README says at its top where the other one is.
        with open(self.part("README"), "rb") as file:
            self.assertTrue(file.read().startswith(
                b"# kysely\n\nThis README in Finnish: [README.fi.md](README.fi.md).\n"))
        with open(self.part("Finnish README"), "rb") as file:
            self.assertTrue(file.read().startswith(
                "# kysely\n\nTämä ohje englanniksi: [README.md](README.md).\n".encode()))
        # The developers' notes stay in the source tree.
        for root, _, files in os.walk(self.unpacked):
            self.assertNotIn("HACKING.md", files, root)

    def test_program_runs_the_dialogue_from_the_package(self):
        if GENERATOR != "ZIP":  # a ZIP keeps no Unix modes, nor needs them
            self.assertTrue(os.stat(self.part("program")).st_mode & stat.S_IXUSR)
        result = run_batch(b"5\n3.14\nx\n", program_path=self.part("program"))
        self.assertEqual(result.stdout, expected_output("5", "3.14", b"x"))
        self.assertEqual(result.returncode, 0)

    @unittest.skipUnless(GENERATOR == "ZIP", "a launcher for Windows' file manager")
    def test_launcher_keeps_the_window_open_after_the_program(self):
        with open(self.part("launcher"), "rb") as file:
            launcher = file.read()
        # cmd reads a batch file in the console's code page: ASCII reads
        # the same in every one. Its lines end in CR LF, as Windows' do.
        self.assertTrue(launcher.isascii())
        self.assertTrue(launcher.endswith(b"\r\n"))
        self.assertEqual(launcher.count(b"\n"), launcher.count(b"\r\n"))
        # A letter for the int: the program ends at once, and the window
        # shows its sentence and the launcher's line until a key is pressed.
        with ConsoleSession(self, launcher=self.part("launcher")) as session:
            session.expect(session.shown(PROMPTS[0]))
            session.type(b"a\n")
            session.expect(session.shown(PROMPTS[1], PROMPTS[2], b"",
                                         echo_sentence("0", "0", b"?"), b"", LAUNCHER_LINE % 0))
            session.assert_waiting()
            session.type(b"\n")
            session.assert_ends()

    def test_program_is_stripped(self):
        program = self.part("program")
        size = os.path.getsize(program)
        print(f"{self.parts['program']}: {size} bytes", flush=True)
        if GENERATOR == "ZIP":
            self.assertFalse(PeFacts(program).has_symbols, "has a symbol table")
        else:
            # As Debian's dh_strip leaves a program: no symbols, and neither
            # the compilers' .comment nor .note.
            sections = ElfFacts(program).section_names
            for unneeded in (".symtab", ".comment", ".note"):
                self.assertFalse(unneeded in sections, f"has a {unneeded} section")
        if MAX_SIZE:
            self.assertLessEqual(size, MAX_SIZE)

    @unittest.skipUnless(GENERATOR == "ZIP", "a Windows program's resource")
    def test_windows_program_carries_its_version(self):
        facts = PeFacts(self.part("program"))
        fixed, values = facts.fixed_version, facts.version_strings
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
                self.assertEqual(gzip_header_facts(self.part(name)), (b"\x1f\x8b", 0, 0, 2))
                with gzip.open(self.part(name)) as file:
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
        manpath = os.path.dirname(os.path.dirname(self.part("manual page")))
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
            return subprocess.run([os.environ["DIALOGUE_DPKG_DEB"], "-f", self.package, name],
                                  capture_output=True, text=True, check=True,
                                  timeout=60).stdout.strip()
        self.assertEqual(field("Package"), "kysely")
        self.assertEqual(field("Version"), VERSION)
        self.assertEqual(field("Architecture"), debian_architecture())
        # As the Debian packaging states them, which a distribution's
        # build uses too.
        for name in ("Maintainer", "Section", "Description"):
            self.assertEqual(field(name), debian_control_field(name), name)
        # From the program's shared libraries, by dpkg-shlibdeps.
        cxx_runtime = {"libstdc++": "libstdc++6", "libc++": "libc++1"}[standard_library()[0]]
        for library in ("libc6", cxx_runtime):
            self.assertRegex(field("Depends"), rf"(^|, ){re.escape(library)}(-\d+)? \(>= [\d.:]+\)")
        # As Debian's own tool counts the files that the package unpacks
        # to: their sizes, not the folders', which are the filesystem's
        # business.
        self.assertEqual(field("Installed-Size"), str(installed_size(self.unpacked)))

    def test_files_in_name_order_owned_by_root(self):
        # Not in the order that the builder's filesystem lists a folder,
        # nor owned by the user who packed them.
        for listing in archive_listings(self.package):
            names = [name for name, _, _ in listing]
            self.assertTrue(in_name_order(names), f"not in name order: {names}")
            self.assertEqual({(uid, gid) for _, uid, gid in listing}, {(0, 0)}, listing)
        if GENERATOR == "DEB":
            # The ar archive's own headers: fixed, whatever the umask.
            self.assertEqual(deb_member_headers(self.package), [
                ("debian-binary", "0", "0", "rw-r--r--"),
                ("control.tar.gz", "0", "0", "rw-r--r--"),
                ("data.tar.gz", "0", "0", "rw-r--r--")])

    def test_carries_the_mit_license(self):
        holders = "2026 The kysely authors"
        with open(os.path.join(SOURCE_DIR, "LICENSE")) as file:
            license_text = file.read()
        self.assertTrue(license_text.startswith(
            f"MIT License\n\nCopyright (c) {holders}\n\n"
            "Permission is hereby granted, free of charge,"), "LICENSE is not the MIT license")
        with open(self.part("license")) as file:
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
            with open(self.part("changelog")) as file:
                # The first release heading is this version's.
                self.assertRegex(file.read(),
                                 rf"^# Changelog\n(?:(?!## ).*\n)*## {re.escape(VERSION)} - ")
            return
        # A native Debian package's changelog: Debian's format, gzip -9n.
        self.assertEqual(gzip_header_facts(self.part("changelog")), (b"\x1f\x8b", 0, 0, 2))
        with gzip.open(self.part("changelog"), "rt") as file:
            entries = file.read()
        self.assertRegex(entries, rf"^kysely \({re.escape(VERSION)}\) unstable; urgency=medium\n\n"
                                  r"  \* .+\n(.*\n)*? -- .+ <.+@.+>  \w{3}, \d\d \w{3} \d{4} "
                                  r"\d\d:\d\d:\d\d \+0000\n")

    def test_files_carry_the_last_commit_time_else_the_release_date(self):
        self.assertEqual(file_times(self.package), {self.zip_time(last_commit_time()
                                                             or newest_release_epoch())})
        # Without git history, as in a copy of the source without it; an
        # unpacked source tarball has the time of its commit all the same.
        with tempfile.TemporaryDirectory() as into:
            without_git = make_package(os.environ["DIALOGUE_CPACK_CONFIG"], into, GENERATOR,
                                       {**packing_environment(), "GIT_DIR": into})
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
        with second_build(self, PRESET) as (cpack_config, settings, packages, _):
            again = make_package(cpack_config, packages, GENERATOR, **settings)
            assert_same_release(self, self.package, again)


if __name__ == "__main__":
    run_tests()
