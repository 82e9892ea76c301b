"""Debian's package checker, `lintian --pedantic`, finds nothing in the
Debian package of this build. Where lintian is missing, the test is
reported as skipped.

  DIALOGUE_LINTIAN  lintian, if found; and what packages.py takes
"""

import os
import subprocess
import tempfile
import unittest

from dialogue import run_tests
from packages import make_package


class LintianTest(unittest.TestCase):

    def test_finds_nothing_in_the_debian_package(self):
        lintian = os.environ.get("DIALOGUE_LINTIAN")
        if not lintian:
            self.skipTest("lintian not found (Debian package lintian)")
        with tempfile.TemporaryDirectory() as folder:
            package = make_package(os.environ["DIALOGUE_CPACK_CONFIG"], folder)
            checked = subprocess.run([lintian, "--pedantic", package], capture_output=True,
                                     text=True, timeout=300)
        # Its own notes, such as one on running as root, go to stderr.
        self.assertEqual(checked.stdout, "", f"lintian --pedantic: {checked.stderr}")
        self.assertEqual(checked.returncode, 0, checked.stderr)


if __name__ == "__main__":
    run_tests()
