"""The program with standard input from bytes: its standard output compared
byte for byte, standard error empty, exit status 0, for a table of inputs.

With DIALOGUE_LOCALE=fi_FI.UTF-8 every test runs the program in that locale,
built here for the purpose: the program sets no locale of its own, so a
Finnish environment, with its decimal comma and digit grouping, must change
nothing. Where the locale cannot be built, the tests are skipped.
"""

import os
import random
import re
import subprocess
import tempfile
import unittest

from answers import CASES
from program import (PROMPTS, built_locale, expected_output, for_this_library, newline,
                     run_batch, run_tests)

LOCALE = os.environ.get("DIALOGUE_LOCALE")
program_environment = None  # None: the test's own environment


def setUpModule():
    global program_environment
    if not LOCALE:
        return
    folder = tempfile.TemporaryDirectory()
    unittest.addModuleCleanup(folder.cleanup)
    program_environment = {**os.environ, **built_locale(LOCALE, folder.name)}
    # The locale must really load, or the tests would prove nothing.
    loaded = subprocess.run(["locale", "-k", "decimal_point"], env=program_environment,
                            capture_output=True, text=True, timeout=30)
    if loaded.stdout.strip() != 'decimal_point=","' or loaded.stderr:
        raise AssertionError(f"{LOCALE} did not load from {folder.name}: "
                             f"{loaded.stdout!r} {loaded.stderr!r}")


class BatchTest(unittest.TestCase):

    def check(self, stdin, answers, args=()):
        result = run_batch(stdin, args, program_environment)
        self.assertEqual(result.stdout, expected_output(*answers))
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.returncode, 0)

    def test_table(self):
        for name, (stdin, answers) in CASES.items():
            with self.subTest(name):
                self.check(stdin, for_this_library(answers))

    def test_arguments_are_ignored(self):
        for args in (["--help"], ["-x", "3", "kysely.txt"], [""]):
            with self.subTest(args=args):
                self.check(b"5\n3.14\nx\n", ("5", "3.14", b"x"), args)

    def test_random_bytes(self):
        # Whatever the bytes, the program ends, writes the three prompts and
        # one echo sentence, and exits 0.
        nl = re.escape(newline())
        shape = re.compile(b"".join(re.escape(p) + nl for p in PROMPTS)
                           + nl + rb"Luvut olivat -?\d+ ja [-+.\w]+, annettu merkki  [\s\S]"
                           + nl, re.ASCII)
        generator = random.Random(2026)
        for size in (1, 2, 3, 10, 100, 1000, 100_000, 1_000_000):
            stdin = generator.randbytes(size)
            with self.subTest(size=size, start=stdin[:20]):
                result = run_batch(stdin, env=program_environment)
                self.assertRegex(result.stdout, shape)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    run_tests()
