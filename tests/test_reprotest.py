"""reprotest, Debian's tool for checking that a build is reproducible,
builds this preset's release package twice from a copy of the source, the
second time under its variations: folder listings shuffled by disorderfs,
another build path, time, kernel, number of CPUs, HOME, locale, PATH,
time zone and umask. Both packages and their checksum files must be the
same. The user is varied by test_packages.py, which builds as nobody, and
the host and domain names, which need sudo, not at all.

Reported as skipped where reprotest, disorderfs, faketime or FUSE is
missing (Debian packages reprotest, disorderfs, faketime and fuse3).

  DIALOGUE_CMAKE, DIALOGUE_CPACK, DIALOGUE_PRESET, DIALOGUE_BUILD_DIR
"""

import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

from program import run_tests
from elsewhere import copy_source
from packages import released_presets

PRESET = os.environ.get("DIALOGUE_PRESET", "")


class ReprotestTest(unittest.TestCase):

    def test_package_is_the_same_under_reprotest_variations(self):
        if PRESET not in released_presets():
            self.skipTest(f"the preset {PRESET or '(none)'} makes no release package")
        for tool in ("reprotest", "disorderfs", "faketime", "fusermount"):
            if not shutil.which(tool):
                self.skipTest(f"{tool} not found (see .ci/install-packages)")
        if not os.path.exists("/dev/fuse"):
            self.skipTest("no FUSE here (/dev/fuse), which disorderfs needs")
        cmake, cpack = (shlex.quote(os.environ[name])
                        for name in ("DIALOGUE_CMAKE", "DIALOGUE_CPACK"))
        preset = shlex.quote(PRESET)
        build = (f"{cmake} --preset {preset} -DBUILD_TESTING=OFF && "
                 f"{cmake} --build --preset {preset} && {cpack} --preset {preset}")
        with tempfile.TemporaryDirectory() as folder:
            source, store = os.path.join(folder, "kysely"), os.path.join(folder, "results")
            copy_source(source)
            checked = subprocess.run(
                ["reprotest", "--store-dir", store, "--vary=-user_group,-domain_host",
                 "-s", source, build, f"build/{PRESET}/kysely[-_]*"],
                capture_output=True, text=True, timeout=900)
            report = os.path.join(store, "experiment-1.diffoscope.out")
            differences = ""
            if os.path.exists(report):
                with open(report) as file:
                    differences = file.read()
        self.assertEqual(checked.returncode, 0,
                         f"reprotest:\n{checked.stdout[-3000:]}{checked.stderr[-3000:]}"
                         f"\n{differences}")
        self.assertIn("Reproduction successful", checked.stdout + checked.stderr)


if __name__ == "__main__":
    run_tests()
