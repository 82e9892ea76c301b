"""What the tests share: how to start the built program and what it writes.

CTest hands over the program and the facts of the platform it was built for
in environment variables (see tests/CMakeLists.txt):

  DIALOGUE_PROGRAM          path of the built executable
  DIALOGUE_EMULATOR         command that runs it, e.g. "wine" (empty: none)
  DIALOGUE_NEWLINE          "lf", or "crlf" where text streams write CR LF
  DIALOGUE_EXPONENT_DIGITS  least number of exponent digits in scientific notation
  DIALOGUE_STDLIB           "libstdc++" or "libc++": whose stream extraction runs
"""

import os
import re
import select
import subprocess
import tempfile
import time

PROGRAM = os.environ["DIALOGUE_PROGRAM"]
EMULATOR = os.environ.get("DIALOGUE_EMULATOR", "")
NEWLINE = {"lf": b"\n", "crlf": b"\r\n"}[os.environ.get("DIALOGUE_NEWLINE", "lf")]
EXPONENT_DIGITS = int(os.environ.get("DIALOGUE_EXPONENT_DIGITS", "2"))
STDLIB = os.environ.get("DIALOGUE_STDLIB", "libstdc++")

# Bound for anything that must end: generous, so that a loaded machine
# never turns a pass into a failure.
ENDS_WITHIN = 30.0
# How long a program that must wait is watched before it counts as waiting.
# A program that wrongly goes on is caught by this only when it is quick,
# but a waiting program is never taken for a wrong one, however slow.
WAIT_PAUSE = 0.4

PROMPTS = (
    b" Anna luku (int):  ",
    b" Anna luku (float):  ",
    b" Anna kirjain tai merkki (char): ",
)


def command(args=()):
    return ([EMULATOR] if EMULATOR else []) + [PROGRAM, *args]


def platform_number(text):
    """The written form of a number on this platform: only the exponent's
    digit count is the platform's own (1e-05 may be 1e-005)."""
    match = re.fullmatch(r"(.*e[+-])(\d+)", text)
    if not match:
        return text
    return match.group(1) + str(int(match.group(2))).zfill(EXPONENT_DIGITS)


def echo_sentence(integer, floating, character):
    """The echo line without its line end; the numbers as written by
    default formatting, the character as its one byte."""
    return (b"Luvut olivat " + integer.encode() + b" ja "
            + platform_number(floating).encode() + b", annettu merkki  " + character)


def expected_output(integer, floating, character):
    """Everything the program writes in one run, with the answers it echoes."""
    lines = [*PROMPTS, b"", echo_sentence(integer, floating, character)]
    return b"".join(line + NEWLINE for line in lines)


def run_batch(stdin, args=()):
    """Runs the program once with stdin from bytes; returns the completed
    process. A program that does not end is killed and reported."""
    try:
        return subprocess.run(command(args), input=stdin, capture_output=True,
                              timeout=ENDS_WITHIN)
    except subprocess.TimeoutExpired as stuck:
        raise AssertionError(f"the program did not end within {ENDS_WITHIN} s; "
                             f"it had written {stuck.stdout!r}") from None


class Session:
    """One interactive run, watched as it goes.

    With terminal=True standard input and output are a pseudo-terminal with
    echo on, so `screen` holds what a person sees, typed answers included.
    Otherwise they are pipes: nothing but the program's own flushes then puts
    text where the reader can see it.
    """

    def __init__(self, test, terminal):
        self.test = test
        self.terminal = terminal
        self.screen = b""
        self.seen = 0  # how much of the screen has been matched so far
        self.stderr = tempfile.TemporaryFile()
        if terminal:
            import pty
            import termios
            self.output_fd, secondary = pty.openpty()
            # Cooked mode as a terminal starts in: line editing, echo,
            # Enter (CR) read as newline, newline shown as CR LF.
            attrs = termios.tcgetattr(secondary)
            attrs[0] |= termios.ICRNL
            attrs[1] |= termios.OPOST | termios.ONLCR
            attrs[3] |= termios.ICANON | termios.ECHO
            termios.tcsetattr(secondary, termios.TCSANOW, attrs)
            self.process = subprocess.Popen(command(), stdin=secondary, stdout=secondary,
                                            stderr=self.stderr, start_new_session=True)
            os.close(secondary)
            self.input_fd = self.output_fd
        else:
            self.process = subprocess.Popen(command(), stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, stderr=self.stderr)
            self.output_fd = self.process.stdout.fileno()
            self.input_fd = self.process.stdin.fileno()
        test.addCleanup(self.close)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.terminal:
            os.close(self.output_fd)
        else:
            self.process.stdin.close()
            self.process.stdout.close()
        self.stderr.close()

    def _read(self, timeout):
        """Adds what arrives within timeout to the screen. Returns the bytes
        read, b"" at the end of output, or None when nothing came."""
        ready, _, _ = select.select([self.output_fd], [], [], timeout)
        if not ready:
            return None
        try:
            data = os.read(self.output_fd, 65536)
        except OSError:  # a pseudo-terminal whose other side has closed
            data = b""
        self.screen += data
        return data

    def fail(self, what):
        self.test.fail(f"{what}\nscreen so far: {self.screen!r}")

    def expect(self, text):
        """Waits until text is on the screen after what was matched before."""
        deadline = time.monotonic() + ENDS_WITHIN
        while self.screen.find(text, self.seen) < 0:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                self.fail(f"{text!r} did not appear within {ENDS_WITHIN} s")
            if self._read(remaining) == b"":
                self.fail(f"output ended before {text!r} appeared")
        self.seen = self.screen.find(text, self.seen) + len(text)

    def type(self, text):
        os.write(self.input_fd, text)

    def end_input(self):
        """End of input as the user gives it: Ctrl-D at the start of a line
        on a terminal, the pipe closed otherwise."""
        if self.terminal:
            self.type(b"\x04")
        else:
            self.process.stdin.close()

    def assert_waiting(self):
        """The program is still running after a pause and has written
        nothing more: it is blocked on a read."""
        deadline = time.monotonic() + WAIT_PAUSE
        while (remaining := deadline - time.monotonic()) > 0:
            self._read(remaining)
        if self.process.poll() is not None:
            self.fail(f"the program ended with status {self.process.returncode} "
                      "instead of waiting for input")
        if len(self.screen) > self.seen:
            self.fail(f"the program wrote {self.screen[self.seen:]!r} "
                      "instead of waiting for input")

    def assert_ends(self):
        """The program ends by itself, with status 0 and nothing on stderr,
        without any more input."""
        deadline = time.monotonic() + ENDS_WITHIN
        while (remaining := deadline - time.monotonic()) > 0:
            if self._read(remaining) == b"":
                break
        else:
            self.fail(f"the program did not end within {ENDS_WITHIN} s")
        try:
            self.process.wait(max(deadline - time.monotonic(), 1.0))
        except subprocess.TimeoutExpired:
            self.fail("the program closed its output but did not end")
        self.test.assertEqual(self.process.returncode, 0, self.screen)
        self.stderr.seek(0)
        self.test.assertEqual(self.stderr.read(), b"")
