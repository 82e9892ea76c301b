"""A run whose standard output cannot be written: the program still runs
the whole dialogue, with the same waits, then writes one line to standard
error that names it and says why, and exits with status 1. Output to
/dev/full fails with "No space left on device", a closed standard output
with "Bad file descriptor".
"""

import errno
import os
import subprocess
import tempfile
import time
import unittest

from program import ENDS_WITHIN, command, newline, run_tests
from session import wait_pause

# name: (how the child's standard output is set up, the errno it fails with)
LOST_OUTPUTS = {
    "standard output to /dev/full": ("full", errno.ENOSPC),
    "standard output closed": ("closed", errno.EBADF),
}

# Inputs that take the dialogue down each of its paths.
INPUTS = {
    "a normal run": b"5\n3.14\nx\n\n",
    "a failed read": b"a\n",
    "no input at all": b"",
}


def start(output):
    """Starts the program with its standard output lost as `output` says,
    standard input a pipe and standard error a file; returns (process,
    stderr file)."""
    stderr = tempfile.TemporaryFile()
    if output == "full":
        options = {"stdout": open("/dev/full", "wb")}
    else:
        # The child closes its inherited standard output before it starts.
        options = {"preexec_fn": lambda: os.close(1)}
    try:
        process = subprocess.Popen(command(), stdin=subprocess.PIPE, stderr=stderr, **options)
    finally:
        if "stdout" in options:
            options["stdout"].close()
    return process, stderr


def error_line(code):
    return f"kysely: write error: {os.strerror(code)}".encode() + newline()


class LostOutputTest(unittest.TestCase):

    def assert_reports(self, process, stderr, code):
        try:
            status = process.wait(timeout=ENDS_WITHIN)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            self.fail(f"the program did not end within {ENDS_WITHIN} s")
        stderr.seek(0)
        self.assertEqual(stderr.read(), error_line(code))
        self.assertEqual(status, 1)

    def test_reports_lost_output_whatever_the_reads_did(self):
        for lost, (output, code) in LOST_OUTPUTS.items():
            for name, stdin in INPUTS.items():
                with self.subTest(lost, input=name):
                    process, stderr = start(output)
                    with stderr:
                        process.stdin.write(stdin)
                        process.stdin.close()
                        self.assert_reports(process, stderr, code)

    def test_waits_as_before_with_its_output_lost(self):
        for lost, (output, code) in LOST_OUTPUTS.items():
            with self.subTest(lost):
                process, stderr = start(output)
                with stderr:
                    try:
                        # At each prompt and at the closing pause.
                        for answer in (b"5\n", b"3.14\n", b"x\n"):
                            time.sleep(wait_pause())
                            self.assertIsNone(process.poll(), f"ended before {answer!r}")
                            process.stdin.write(answer)
                            process.stdin.flush()
                        time.sleep(wait_pause())
                        self.assertIsNone(process.poll(), "ended without the closing Enter")
                        process.stdin.write(b"\n")
                        process.stdin.close()
                        self.assert_reports(process, stderr, code)
                    finally:
                        if process.poll() is None:
                            process.kill()
                            process.wait()


if __name__ == "__main__":
    run_tests()
