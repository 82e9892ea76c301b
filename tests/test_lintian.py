"""Debian's package checker, lintian at its strictest (packages.py,
LINTIAN_POLICY), finds nothing in the Debian package of this build. Where
lintian is missing, the test is reported as skipped.

  DIALOGUE_LINTIAN  lintian, if found
  DIALOGUE_HARDEN   OFF for a build made without the hardening
  DIALOGUE_CPACK, DIALOGUE_CPACK_CONFIG  cpack and the build's configuration
"""

import os
import tempfile
import unittest

from packages import assert_lintian_finds_nothing, make_package
from program import run_tests


class LintianTest(unittest.TestCase):

    def test_finds_nothing_in_the_debian_package(self):
        lintian = os.environ.get("DIALOGUE_LINTIAN")
        if not lintian:
            self.skipTest("lintian not found (Debian package lintian)")
        with tempfile.TemporaryDirectory() as folder:
            package = make_package(os.environ["DIALOGUE_CPACK_CONFIG"], folder, "DEB")
            assert_lintian_finds_nothing(self, package, lintian,
                                         os.environ.get("DIALOGUE_HARDEN", "ON") == "ON")


if __name__ == "__main__":
    run_tests()
