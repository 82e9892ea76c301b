"""The Debian package made on another Debian release, installed here with
apt as a user installs it: it installs, its program runs the dialogue from
/usr/bin, its files are where the package says, and this release's
lintian finds nothing in it. Changes the system, so it runs as root in a
system made for it (.ci/other-release), not from CTest.

  DIALOGUE_PACKAGE  the .deb to install
"""

import os
import shutil
import subprocess
import unittest

from packages import assert_lintian_finds_nothing, debian_files
from program import expected_output, run_batch, run_tests

PACKAGE = os.environ["DIALOGUE_PACKAGE"]
# The version that the package's name gives.
VERSION = os.path.basename(PACKAGE).split("_")[1]

APT_ENVIRONMENT = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}


def run(*args, **options):
    return subprocess.run(args, capture_output=True, text=True, timeout=600, **options)


class InstalledPackageTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise AssertionError("installing a package needs root")
        if os.path.exists("/usr/bin/kysely"):
            raise AssertionError("kysely is installed already: the test would not show "
                                 "what the package installs")
        # apt reads a local package by a path with a slash in it.
        installed = run("apt-get", "install", "-y", "-q", "--no-install-recommends",
                        os.path.abspath(PACKAGE), env=APT_ENVIRONMENT)
        if installed.returncode != 0:
            raise AssertionError(f"apt could not install {PACKAGE}:\n"
                                 f"{installed.stdout}{installed.stderr}")

    @classmethod
    def tearDownClass(cls):
        run("apt-get", "purge", "-y", "-q", "kysely", env=APT_ENVIRONMENT)

    def test_program_runs_the_dialogue(self):
        result = run_batch(b"5\n3.14\nx\n\n", program_path="/usr/bin/kysely")
        self.assertEqual(result.stdout, expected_output("5", "3.14", b"x"))
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.returncode, 0)

    def test_package_is_installed_with_its_files(self):
        status = run("dpkg-query", "-W", "-f=${Status}", "kysely")
        self.assertEqual(status.stdout, "install ok installed")
        files = run("dpkg-query", "-L", "kysely").stdout.split()
        for path in debian_files(VERSION):
            self.assertIn(path, files)
            self.assertTrue(os.path.exists(path), path)

    def test_man_shows_the_finnish_page_for_finnish(self):
        man = shutil.which("man")
        if not man:
            raise AssertionError("man is missing (Debian package man-db)")
        for options, expected in ((["-L", "fi"], "KUVAUS"), (["-L", "C"], "DESCRIPTION")):
            with self.subTest(options=options):
                shown = run(man, *options, "kysely",
                            env={**os.environ, "MANPAGER": "cat", "MANWIDTH": "80"})
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertIn(f"\n{expected}\n", shown.stdout)

    def test_lintian_finds_nothing(self):
        lintian = shutil.which("lintian")
        if not lintian:
            raise AssertionError("lintian is missing (Debian package lintian)")
        assert_lintian_finds_nothing(self, PACKAGE, lintian)


if __name__ == "__main__":
    run_tests()
