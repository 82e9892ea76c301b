"""The source tarball, as a packager or a learner downloads it: the files
that build, test and package kysely, in one folder, with nothing of git or
of a build; the same bytes when another user makes it again elsewhere;
and, unpacked, a source that builds, passes its tests and installs as a
distribution builds it (Debian's debhelper, here).

  DIALOGUE_CMAKE, DIALOGUE_CTEST  cmake and ctest
  DIALOGUE_VERSION           the project's version
  DIALOGUE_BUILD_DIR         this build's folder, which holds the tarball
  DIALOGUE_DPKG_BUILDFLAGS   dpkg-buildflags, if found
"""

import hashlib
import json
import os
import re
import shlex
import subprocess
import tarfile
import tempfile
import unittest

from dialogue import run_tests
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
        buildflags = os.environ.get("DIALOGUE_DPKG_BUILDFLAGS")
        if not buildflags:
            self.skipTest("dpkg-buildflags not found (Debian package dpkg-dev)")
        with tempfile.TemporaryDirectory() as folder:
            extract_tarball(TARBALL, folder)
            source, build = os.path.join(folder, TOP), os.path.join(folder, "build")
            environment = self.distribution_environment(buildflags, source, folder)
            # As dh_auto_configure configures a CMake project, but for
            # CMAKE_EXPORT_NO_PACKAGE_REGISTRY and FETCHCONTENT_FULLY_DISCONNECTED,
            # which are for projects that export packages or fetch content,
            # and which CMake warns about where a project does neither.
            configure = [os.environ["DIALOGUE_CMAKE"], "-S", source, "-B", build,
                         "-G", "Unix Makefiles", "-DCMAKE_BUILD_TYPE=None",
                         "-DCMAKE_INSTALL_PREFIX=/usr", "-DCMAKE_INSTALL_SYSCONFDIR=/etc",
                         "-DCMAKE_INSTALL_LOCALSTATEDIR=/var", "-DCMAKE_INSTALL_RUNSTATEDIR=/run",
                         "-DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu",
                         "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF",
                         "-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON",
                         "-DCMAKE_VERBOSE_MAKEFILE=ON", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"]
            log = ""
            for step in (configure, [os.environ["DIALOGUE_CMAKE"], "--build", build]):
                done = self.run_step(step, source, environment)
                log += done.stdout + done.stderr
            self.assertNotRegex(log, r"(?i)warning", "the build warned")
            self.assert_hardening_kept(build, environment)
            tested = self.run_step([os.environ["DIALOGUE_CTEST"], "--test-dir", build,
                                    "--output-on-failure"], source, environment, timeout=1200)
            print("distribution build's tests:", *re.findall(r"^ *\d+/\d+ Test +#\d+: .*$",
                                                             tested.stdout, re.M),
                  sep="\n", flush=True)
            staged = os.path.join(folder, "staged")
            self.run_step([os.environ["DIALOGUE_CMAKE"], "--install", build], source,
                          {**environment, "DESTDIR": staged})
            for path in ("usr/bin/kysely", "usr/share/man/man1/kysely.1.gz",
                         "usr/share/man/fi/man1/kysely.1.gz", "usr/share/doc/kysely/README.md",
                         "usr/share/doc/kysely/README.fi.md", "usr/share/doc/kysely/copyright",
                         "usr/share/doc/kysely/changelog.gz"):
                self.assertTrue(os.path.isfile(os.path.join(staged, path)), f"{path} not staged")
            self.assertTrue(os.access(os.path.join(staged, "usr/bin/kysely"), os.X_OK))

    @staticmethod
    def distribution_environment(buildflags, source, folder):
        """dpkg-buildflags' flags in the environment, as debhelper gives
        them to CMake: CPPFLAGS added to CXXFLAGS, which CMake reads,
        since it reads no CPPFLAGS. No git above the unpacked source."""
        def flags(name):
            return subprocess.run([buildflags, "--get", name], cwd=source, capture_output=True,
                                  text=True, check=True, timeout=60).stdout.strip()
        environment = dict(PACKING_ENVIRONMENT)
        environment.update({"CPPFLAGS": flags("CPPFLAGS"), "LDFLAGS": flags("LDFLAGS"),
                            "CXXFLAGS": f"{flags('CXXFLAGS')} {flags('CPPFLAGS')}",
                            "GIT_CEILING_DIRECTORIES": folder})
        print("distribution build: " + " ".join(
            f"{name}={shlex.quote(environment[name])}"
            for name in ("CPPFLAGS", "CXXFLAGS", "LDFLAGS")), flush=True)
        return environment

    def run_step(self, step, source, environment, timeout=600):
        done = subprocess.run(step, cwd=source, env=environment, capture_output=True,
                              text=True, timeout=timeout)
        self.assertEqual(done.returncode, 0, f"{shlex.join(step)}:\n{done.stdout}{done.stderr}")
        return done

    def assert_hardening_kept(self, build, environment):
        """The distribution's flags come first, the project's hardening
        after them: its _FORTIFY_SOURCE level is the one in force."""
        with open(os.path.join(build, "compile_commands.json")) as file:
            compiled, = [entry["command"] for entry in json.load(file)
                         if entry["file"].endswith("src/main.cpp")]
        for flag in environment["CXXFLAGS"].split():
            self.assertIn(flag, compiled.split())
        with open(os.path.join(build, "CMakeCache.txt")) as file:
            level = "3" if re.search(r"^KYSELY_HAVE_FORTIFY_SOURCE_3:INTERNAL=1$", file.read(),
                                     re.M) else "2"
        fortify = re.findall(r"(?:^| )-([DU])_FORTIFY_SOURCE(?:=(\d))?", compiled)
        self.assertEqual(fortify[-2:], [("U", ""), ("D", level)], compiled)
        for flag in ("-fstack-protector-strong", "-D_GLIBCXX_ASSERTIONS"):
            self.assertIn(flag, compiled.split())
        with open(os.path.join(build, "CMakeFiles", "kysely.dir", "link.txt")) as file:
            linked = file.read()
        for flag in ("-z,relro", "-z,now"):
            self.assertIn(flag, linked)


if __name__ == "__main__":
    run_tests()
