"""The source tarball, as a packager or a learner downloads it: the files
that build, test and package kysely, in one folder, with nothing of git or
of a build; the same bytes when another user makes it again elsewhere;
and, unpacked, a source that builds, passes its tests and installs as a
distribution builds it: Debian's dpkg-buildpackage with debhelper's dh.

  DIALOGUE_CMAKE             cmake
  DIALOGUE_VERSION           the project's version
  DIALOGUE_BUILD_DIR         this build's folder, which holds the tarball
  DIALOGUE_DPKG_BUILDPACKAGE dpkg-buildpackage, if found
  DIALOGUE_LINTIAN           lintian, if found
"""

import hashlib
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import time
import unittest

from dialogue import run_tests
from installed import DEBIAN_FILES
from elsewhere import (PACKING_ENVIRONMENT, SOURCE_DIR, copy_source, extract_tarball,
                       give_to, make_source_tarball, other_settings, place_for_a_second_build,
                       source_tarball_name)

TOP = source_tarball_name()
TARBALL = os.path.join(os.environ["DIALOGUE_BUILD_DIR"], TOP + ".tar.gz")


def setUpModule():
    if not os.path.exists(TARBALL):
        raise AssertionError(f"{TARBALL} is missing: build the target source_package first "
                             "(cmake --build --preset source)")


def git(*args):
    return subprocess.run(["git", "-C", SOURCE_DIR, *args], capture_output=True, text=True,
                          check=True, timeout=60).stdout


def same_bytes(first, second):
    with open(first, "rb") as one, open(second, "rb") as other:
        return one.read() == other.read()


class SourceTarballTest(unittest.TestCase):

    def test_checksum_file_matches(self):
        with open(TARBALL + ".sha256") as file:
            checksum, name = file.read().split()
        with open(TARBALL, "rb") as file:
            data = file.read()
        self.assertEqual(checksum, hashlib.sha256(data).hexdigest())
        self.assertEqual(name, TOP + ".tar.gz")
        # gzip -n: no name and no time in the header.
        self.assertEqual((data[:2], data[3] & 0x08, data[4:8]), (b"\x1f\x8b", 0, b"\0" * 4))

    def test_holds_the_tracked_files_and_nothing_else(self):
        with tarfile.open(TARBALL) as archive:
            members = archive.getmembers()
            recorded = archive.extractfile(f"{TOP}/SOURCE_DATE_EPOCH").read()
        commit_time = int(git("log", "-1", "--format=%ct"))
        self.assertEqual(recorded, f"{commit_time}\n".encode())
        files = {member.name for member in members if member.isfile()}
        tracked = {f"{TOP}/{path}" for path in git("ls-files").splitlines()
                   if not re.search(r"(^|/)\.git[^/]*$", path)}
        self.assertEqual(files, tracked | {f"{TOP}/SOURCE_DATE_EPOCH"})
        for needed in ("src/main.cpp", "CMakeLists.txt", "CMakePresets.json", "README.md",
                       "LICENSE", "CHANGELOG.md", "tests/dialogue.py", ".ci/install-packages"):
            self.assertIn(f"{TOP}/{needed}", files)
        for member in members:
            self.assertTrue(member.name == TOP or member.name.startswith(TOP + "/"), member.name)
            self.assertNotRegex(member.name, r"(^|/)(\.git[^/]*|build)(/|$)")
            self.assertEqual((member.uid, member.gid, member.mtime), (0, 0, commit_time),
                             member.name)
            self.assertIn(member.mode, (0o644, 0o755), member.name)
        names = [member.name for member in members]
        self.assertEqual(names, sorted(names, key=lambda name: name.split("/")))

    def test_made_again_elsewhere_by_another_user_is_the_same(self):
        folder, user = place_for_a_second_build(self, "second tarball")
        with tempfile.TemporaryDirectory(dir=folder) as elsewhere:
            home, made = os.path.join(elsewhere, "home"), os.path.join(elsewhere, "made")
            os.mkdir(home)
            os.mkdir(made)
            settings, described = other_settings(home)
            clone = os.path.join(elsewhere, "kysely")
            copy_source(clone)
            if user:
                settings.update(user)
                give_to(user, elsewhere)
            print(f"second tarball: in {elsewhere}, as {'nobody' if user else 'this user'}, "
                  f"{described}", flush=True)
            again = make_source_tarball(made, source=clone, **settings)
            self.assertTrue(same_bytes(TARBALL, again), "another tarball")
            self.assertTrue(same_bytes(TARBALL + ".sha256", again + ".sha256"))

    def test_builds_tests_and_installs_as_a_distribution_builds_it(self):
        buildpackage = os.environ.get("DIALOGUE_DPKG_BUILDPACKAGE")
        if not buildpackage or not shutil.which("dh"):
            self.skipTest("dpkg-buildpackage or dh not found (Debian packages dpkg-dev "
                          "and debhelper)")
        with tempfile.TemporaryDirectory() as folder:
            extract_tarball(TARBALL, folder)
            source = os.path.join(folder, TOP)
            write_debian_folder(source)
            environment = {**PACKING_ENVIRONMENT, "GIT_CEILING_DIRECTORIES": folder}
            built = subprocess.run([buildpackage, "-us", "-uc", "-b"], cwd=source,
                                   env=environment, capture_output=True, text=True,
                                   timeout=1800)
            log = built.stdout + built.stderr
            self.assertEqual(built.returncode, 0, f"dpkg-buildpackage failed:\n{log}")
            self.assertEqual(re.findall(r"(?im)^.*\bwarning\b.*(?:\n(?:  .*)?)*", log), [],
                             "the build warned")
            # dh_auto_test ran the program's tests in the distribution build.
            self.assertRegex(log, r"(?m)^\s*dh_auto_test")
            print("distribution build's tests:", *re.findall(r"^ *\d+/\d+ Test +#\d+: .*$",
                                                             log, re.M),
                  sep="\n", flush=True)
            self.assertRegex(log, r"(?m)^100% tests passed, 0 tests failed out of \d+$")
            self.assert_hardening_kept(log, source)
            built_name = f"kysely_{os.environ['DIALOGUE_VERSION']}_{architecture()}"
            package = os.path.join(folder, built_name + ".deb")
            listed = subprocess.run(["dpkg-deb", "--contents", package], capture_output=True,
                                    text=True, check=True, timeout=60).stdout
            paths = {line.split()[-1].lstrip(".") for line in listed.splitlines()}
            # dh_compress compresses the READMEs, as Debian's documents are.
            for path in DEBIAN_FILES.values():
                self.assertTrue({path, path + ".gz"} & paths, f"{path} is not in the package")
            self.assert_lintian_finds_nothing(os.path.join(folder, built_name + ".changes"))

    def assert_hardening_kept(self, log, source):
        """The distribution's flags (dpkg-buildflags, by debhelper) come
        first, the project's hardening after them: its _FORTIFY_SOURCE
        level is the one in force. The verbose build shows the commands."""
        compiled = [line for line in log.splitlines()
                    if re.search(r" -c \S*/src/main\.cpp$", line)]
        self.assertEqual(len(compiled), 1, "no one compile command of src/main.cpp in the log")
        compiled = compiled[0].split()
        for name in ("CXXFLAGS", "CPPFLAGS"):
            for flag in buildflags(name, source):
                self.assertIn(flag, compiled, f"{name} of dpkg-buildflags")
        fortify = re.findall(r"^-([DU])_FORTIFY_SOURCE(?:=(\d))?$", "\n".join(compiled), re.M)
        self.assertEqual(fortify[-2][0], "U", compiled)
        self.assertEqual(fortify[-1][0], "D", compiled)
        self.assertIn(fortify[-1][1], ("2", "3"), compiled)
        if len(fortify) > 2:  # the distribution's own level, overridden
            self.assertLessEqual(fortify[-3][1], fortify[-1][1], compiled)
        for flag in ("-fstack-protector-strong", "-D_GLIBCXX_ASSERTIONS"):
            self.assertIn(flag, compiled)
        linked = [line for line in log.splitlines() if re.search(r" -o kysely( |$)", line)]
        self.assertEqual(len(linked), 1, "no one link command of kysely in the log")
        for flag in ("-z,relro", "-z,now"):
            self.assertIn(flag, linked[0])

    def assert_lintian_finds_nothing(self, changes):
        """Debian's checker finds no error and no warning; its notes
        (info, pedantic and experimental tags) are printed."""
        lintian = os.environ.get("DIALOGUE_LINTIAN")
        if not lintian:
            print("distribution build: lintian not found (Debian package lintian)", flush=True)
            return
        checked = subprocess.run([lintian, "--pedantic", "-I", "-E", changes],
                                 capture_output=True, text=True, timeout=600)
        # lintian writes a note about running as root on standard error.
        tags = checked.stdout.splitlines()
        print("distribution build: lintian:", *(tags or ["nothing"]), sep="\n", flush=True)
        self.assertEqual([tag for tag in tags if tag.startswith(("E:", "W:"))], [])


def architecture():
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True, timeout=60).stdout.strip()


def buildflags(name, source):
    """dpkg-buildflags' flags, which name the source's folder."""
    return subprocess.run(["dpkg-buildflags", "--get", name], cwd=source, capture_output=True,
                          text=True, check=True, timeout=60).stdout.split()


def write_debian_folder(source):
    """The least debian/ that debhelper builds the unpacked tarball with,
    as a distribution's packager would start: dh for every step, the
    program's own install, its tests under dh_auto_test."""
    version = os.environ["DIALOGUE_VERSION"]
    with open(os.path.join(source, "SOURCE_DATE_EPOCH")) as file:
        epoch = int(file.read())
    with open(os.path.join(source, "LICENSE")) as file:
        license_text = file.read()
    holders = re.search(r"^Copyright \(c\) (.+)$", license_text, re.M).group(1)
    permission = license_text.split(f"Copyright (c) {holders}\n\n", 1)[1].rstrip("\n")
    maintainer = "kysely maintainers <maintainers@kysely.invalid>"
    files = {
        "control": f"""\
Source: kysely
Section: misc
Priority: optional
Maintainer: {maintainer}
Build-Depends: debhelper-compat (= 13), cmake (>= 3.25), python3, python3-pexpect,
 groff-base, file
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: kysely
Architecture: any
Depends: ${{shlibs:Depends}}, ${{misc:Depends}}
Description: Finnish console dialogue that shows how C++ stream input behaves
 A console dialogue in Finnish that asks for an integer, a floating-point
 number and a character, reads them with C++ formatted stream extraction
 and writes them back.
""",
        "rules": "#!/usr/bin/make -f\n%:\n\tdh $@\n",
        "changelog": f"""\
kysely ({version}) unstable; urgency=medium

  * Built from the source tarball.

 -- {maintainer}  {time.strftime("%a, %d %b %Y %H:%M:%S +0000", time.gmtime(epoch))}
""",
        "copyright": (
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
            "Upstream-Name: kysely\n\nFiles: *\n"
            f"Copyright: {holders}\nLicense: Expat\n"
            + "".join(f" {line or '.'}\n" for line in permission.split("\n"))),
        "source/format": "3.0 (native)\n",
    }
    for name, text in files.items():
        path = os.path.join(source, "debian", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as file:
            file.write(text)
    os.chmod(os.path.join(source, "debian", "rules"), 0o755)


if __name__ == "__main__":
    run_tests()
