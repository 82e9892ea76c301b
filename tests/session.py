"""The one interface of every way of running the program interactively:
a Session is one run, watched as it goes, whatever carries its input and
output (pipe_session.py, terminal_session.py, console_session.py,
browser.py). The scenarios of wait_scenarios.py use this interface only.
"""

import time

from program import ENDS_WITHIN, emulator


def after_a_timeout():
    """Once one wait has run out, the program is known to be at fault, and
    every later wait in the same test run gives up after this much: a
    program that never flushes fails the suite in seconds instead of
    minutes. An emulated program is given enough to show its own fault,
    not the emulator's pace."""
    return 5.0 if emulator() else 1.0


def wait_pause():
    """How long a program that must wait is watched before it counts as
    waiting. A program that wrongly goes on is caught by this only when it
    is quick, but a waiting program is never taken for a wrong one, however
    slow. An emulated program is slow to react, so it is watched longer."""
    return 1.5 if emulator() else 0.4


class Bound:
    """The time a wait may take: ENDS_WITHIN, until one wait has run out."""
    timed_out = False

    @classmethod
    def seconds(cls):
        return after_a_timeout() if cls.timed_out else ENDS_WITHIN

    @classmethod
    def ran_out(cls):
        waited = cls.seconds()
        cls.timed_out = True
        return f"within {waited} s" + (" (shortened after an earlier timeout)"
                                       if waited < ENDS_WITHIN else "")


class Session:
    """One interactive run, watched as it goes.

    Used as a context manager, which kills a program that is still running.
    `screen` holds what the user sees, in the transport's own form; a
    transport says what Enter and end of input are and how a line of the
    program looks on its screen. Text typed is given with b"\\n" for Enter.
    """

    # Whether the screen shows what the user types, as a terminal does.
    echoes_input = True
    # Whether typed text reaches the program in an 8-bit code page, as on a
    # Windows console, rather than as the bytes the terminal sends.
    eight_bit_code_page = False
    # How long a program that must wait is watched.
    @property
    def wait_pause(self):
        return wait_pause()

    def __init__(self, test, stderr):
        self.test = test
        self.stderr = stderr  # the program's standard error, a file
        self.screen = b""
        self.seen = 0  # how much of the screen has been matched so far
        self.closed = False

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        if not self.closed:
            self.closed = True
            self.close()

    # What each transport provides.
    def shown(self, *lines):
        """The program's lines as they appear on the screen."""
        raise NotImplementedError

    def type(self, text):
        raise NotImplementedError

    def end_input(self):
        raise NotImplementedError

    def _update(self, timeout):
        """Waits up to timeout for the screen to change and updates it.
        Returns False once the program has ended and left nothing more."""
        raise NotImplementedError

    def _status(self):
        """The exit status, or None while the program runs."""
        raise NotImplementedError

    def close(self):
        """Ends the program if it still runs and lets go of its resources."""
        self.stderr.close()

    # What the scenarios use.
    def fail(self, what):
        self.test.fail(f"{what}\nscreen so far: {self.screen!r}")

    def _waits_for_input(self):
        """Whether the program is known to wait for input, with all that
        it wrote before on the screen; False where a transport cannot
        tell."""
        return False

    def expect(self, text):
        """Waits until text is on the screen after what was matched before.
        Where the transport tells that the program waits for input, a text
        not on the screen then fails at once: it would never come."""
        deadline = time.monotonic() + Bound.seconds()
        while self.screen.find(text, self.seen) < 0:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                self.fail(f"{text!r} did not appear {Bound.ran_out()}")
            if self._waits_for_input():
                self._update(0)  # what it wrote before it began to wait
                if self.screen.find(text, self.seen) < 0:
                    self.fail(f"the program waits for input, but {text!r} is not on the screen")
                break
            if not self._update(min(remaining, 0.1)):
                self.fail(f"output ended before {text!r} appeared")
        self.seen = self.screen.find(text, self.seen) + len(text)

    def assert_waiting(self):
        """The program is still running after a pause and has written
        nothing more: it is blocked on a read."""
        deadline = time.monotonic() + self.wait_pause
        while (remaining := deadline - time.monotonic()) > 0:
            if not self._update(remaining):
                # The output has closed: the program is ending, even if
                # its exit has not been seen yet.
                self.fail("the program closed its output instead of waiting for input")
        if self._status() is not None:
            self.fail(f"the program ended with status {self._status()} "
                      "instead of waiting for input")
        if len(self.screen) > self.seen:
            self.fail(f"the program wrote {self.screen[self.seen:]!r} "
                      "instead of waiting for input")

    def assert_ends(self):
        """The program ends by itself, with status 0 and nothing on stderr,
        without any more input."""
        deadline = time.monotonic() + Bound.seconds()
        while (remaining := deadline - time.monotonic()) > 0:
            if not self._update(remaining):
                break
        else:
            self.fail(f"the program did not end {Bound.ran_out()}")
        while self._status() is None:
            if time.monotonic() > deadline + 1.0:
                self.fail("the program closed its output but did not end")
            time.sleep(0.05)
        self.test.assertEqual(self._status(), 0, self.screen)
        self.stderr.seek(0)
        self.test.assertEqual(self.stderr.read(), b"")


class PolledSession(Session):
    """A session whose screen is read whole, again and again, as a
    terminal emulator's or a browser's is: _capture reads it."""

    def _capture(self):
        raise NotImplementedError

    def _update(self, timeout):
        deadline = time.monotonic() + timeout
        ended = self._status() is not None
        while True:
            screen = self._capture()
            if screen != self.screen:
                self.screen = screen
                return True
            if ended:
                return False
            if time.monotonic() >= deadline:
                return True
            time.sleep(0.05)
            ended = self._status() is not None
