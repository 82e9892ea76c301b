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

import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from documents import SOURCE_DIR
from elsewhere import (assert_checksum_file, assert_same_release, copy_source, extract_tarball,
                       give_to, make_source_tarball, other_settings, packing_environment,
                       place_for_a_second_build, source_tarball_name)
from packages import (assert_lintian_finds_nothing, debian_architecture, debian_files,
                      gzip_header_facts, listed_files)
from program import run_tests

TOP = source_tarball_name()
TARBALL = os.path.join(os.environ["DIALOGUE_BUILD_DIR"], TOP + ".tar.gz")


def setUpModule():
    if not os.path.exists(TARBALL):
        raise AssertionError(f"{TARBALL} is missing: build the target source_package first "
                             "(cmake --build --preset source)")


def git(*args):
    return subprocess.run(["git", "-C", SOURCE_DIR, *args], capture_output=True, text=True,
                          check=True, timeout=60).stdout


class SourceTarballTest(unittest.TestCase):

    def test_checksum_file_matches(self):
        assert_checksum_file(self, TARBALL)
        # gzip -9n: no name and no time in the header, best compression.
        self.assertEqual(gzip_header_facts(TARBALL), (b"\x1f\x8b", 0, 0, 2))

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
        # What README.md's table says it holds, and what builds and tests.
        for needed in (*listed_files(TOP + ".tar.gz", os.environ["DIALOGUE_VERSION"]),
                       f"{TOP}/CMakeLists.txt", f"{TOP}/CMakePresets.json", f"{TOP}/LICENSE",
                       f"{TOP}/tests/program.py", f"{TOP}/.ci/install-packages"):
            self.assertIn(needed, files)
        for member in members:
            self.assertTrue(member.name == TOP or member.name.startswith(TOP + "/"), member.name)
            self.assertNotRegex(member.name, r"(^|/)(\.git[^/]*|build)(/|$)")
            self.assertEqual((member.uid, member.gid, member.mtime), (0, 0, commit_time),
                             member.name)
            self.assertIn(member.mode, (0o644, 0o755), member.name)
        names = [member.name for member in members]
        self.assertEqual(names, sorted(names, key=lambda name: name.split("/")))

    def test_is_the_one_source_package(self):
        # CPack's package_source, which a packager may try first, would
        # pack the whole tree; the build has no such target.
        targets = subprocess.run([os.environ["DIALOGUE_CMAKE"], "--build",
                                  os.environ["DIALOGUE_BUILD_DIR"], "--target", "help"],
                                 capture_output=True, text=True, timeout=120)
        self.assertEqual(targets.returncode, 0, targets.stderr)
        self.assertIn("source_package", targets.stdout)
        self.assertNotIn("package_source", targets.stdout)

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
            assert_same_release(self, TARBALL, again)

    def test_builds_tests_and_installs_as_a_distribution_builds_it(self):
        buildpackage = os.environ.get("DIALOGUE_DPKG_BUILDPACKAGE")
        if not buildpackage or not shutil.which("dh"):
            self.skipTest("dpkg-buildpackage or dh not found (Debian packages dpkg-dev "
                          "and debhelper)")
        with tempfile.TemporaryDirectory() as folder:
            extract_tarball(TARBALL, folder)
            source = os.path.join(folder, TOP)
            # The packaging's own debian/, as a distribution's packager
            # starts from it.
            made = subprocess.run([os.environ["DIALOGUE_CMAKE"], f"-DSOURCE_DIR={source}", "-P",
                                   os.path.join(source, "cmake", "scripts", "debian-folder.cmake")],
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
            environment = {**packing_environment(), "GIT_CEILING_DIRECTORIES": folder}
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
            built_name = f"kysely_{os.environ['DIALOGUE_VERSION']}_{debian_architecture()}"
            package = os.path.join(folder, built_name + ".deb")
            listed = subprocess.run(["dpkg-deb", "--contents", package], capture_output=True,
                                    text=True, check=True, timeout=60).stdout
            paths = {line.split()[-1].lstrip(".") for line in listed.splitlines()}
            # dh_compress compresses the READMEs, as Debian's documents are.
            for path in debian_files(os.environ["DIALOGUE_VERSION"]):
                self.assertTrue({path, path + ".gz"} & paths, f"{path} is not in the package")
            lintian = os.environ.get("DIALOGUE_LINTIAN")
            if not lintian:
                print("distribution build: lintian not found (Debian package lintian)",
                      flush=True)
            else:
                assert_lintian_finds_nothing(self, os.path.join(folder, built_name + ".changes"),
                                             lintian)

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


def buildflags(name, source):
    """dpkg-buildflags' flags, which name the source's folder."""
    return subprocess.run(["dpkg-buildflags", "--get", name], cwd=source, capture_output=True,
                          text=True, check=True, timeout=60).stdout.split()


if __name__ == "__main__":
    run_tests()
