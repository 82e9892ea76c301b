"""The page's program reads as g++ reads: for inputs that no other test
types, the page's libstdc++ program (kysely.js), run under node as the
page runs it (tests/node/run-page.js), writes what src/main.cpp built
natively with g++ writes, ends with its status, and its harness
(web/observer.cpp) reports the same looks, takes, put-backs, flushes and
writes, with std::cin's state after each, as the same harness built
natively with g++ (tests/native/observations.cpp): the page's table of
reads is worked out from those reports alone.

  DIALOGUE_PAGE_PROGRAM  the page's kysely.js
  DIALOGUE_NATIVE_CXX    the machine's g++
  DIALOGUE_NODE          node
"""

import os
import subprocess
import tempfile
import unittest

from program import ENDS_WITHIN, run_tests

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# Inputs beyond the README's float table and the page tests' cases.
HELD_OUT = [
    b"12 34\n-0.5e1 q\n\n",
    b"  +7 \n\t1e-3x\n\n",
    b"5\n.e1\nz\n\n",
    b"0x1A\n1\nz\n\n",
    b"5\n1e+\nz\n\n",
    b"5\n-inf\nz\n\n",
    b"5\n00.500\n\xc3\xa4\n\n",
    b"99999999999999999999\n",
    b"5\n3.4028236e38\nz\n\n",
    b"5\n1e-46\nz\n\n",
    b"5\n1.17549435e-38x\n\n",
    b"-\n",
    b"",
    b"\n\n\n",
    b"5\n2.5",
]

# The kinds of web/observer.cpp's reports that are merged where they come
# one after another; where the page is handed them in more batches than a
# native program is, fewer of them are merged.
LOOKED, TOOK = 0, 1


def normalised(text):
    """The reports, each (kind, byte, state), with every look that the
    harness would merge into the next report merged, whatever the
    batches."""
    merged = []
    for line in text.splitlines():
        report = tuple(int(word) for word in line.split())
        if merged and merged[-1][0] == LOOKED and merged[-1][2] == report[2] \
                and report[0] in (LOOKED, TOOK):
            merged[-1] = report  # the last look counts; a look then a take is the take
        else:
            merged.append(report)
    return merged


class ReadsAsGxxTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.native = os.path.join(cls.folder.name, "kysely-observed")
        subprocess.run([os.environ["DIALOGUE_NATIVE_CXX"], "-std=c++17", "-O2",
                        os.path.join(ROOT, "src", "main.cpp"),
                        os.path.join(ROOT, "web", "observer.cpp"),
                        os.path.join(ROOT, "tests", "native", "observations.cpp"),
                        "-o", cls.native], check=True, timeout=300)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def run_native(self, stdin):
        reports = os.path.join(self.folder.name, "native.txt")
        done = subprocess.run([self.native], input=stdin, capture_output=True,
                              timeout=ENDS_WITHIN, env={**os.environ, "KYSELY_OBSERVATIONS": reports})
        with open(reports) as file:
            return done.stdout, done.returncode, normalised(file.read())

    def run_page(self, stdin):
        reports = os.path.join(self.folder.name, "page.txt")
        done = subprocess.run([os.environ["DIALOGUE_NODE"],
                               os.path.join(ROOT, "tests", "node", "run-page.js"),
                               os.environ["DIALOGUE_PAGE_PROGRAM"], reports],
                              input=stdin, capture_output=True, timeout=ENDS_WITHIN)
        self.assertEqual(done.stderr, b"")
        with open(reports) as file:
            return done.stdout, done.returncode, normalised(file.read())

    def test_held_out_inputs(self):
        for stdin in HELD_OUT:
            with self.subTest(stdin=stdin):
                native = self.run_native(stdin)
                self.assertTrue(native[2], "the native harness reported nothing")
                self.assertEqual(self.run_page(stdin), native)


if __name__ == "__main__":
    run_tests()
