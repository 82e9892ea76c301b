"""What the tests share: how to start the built program, what it writes,
and the ways of talking to it interactively.

CTest hands over the program and the facts of the platform it was built for
in environment variables (see tests/CMakeLists.txt):

  DIALOGUE_PROGRAM          path of the built executable
  DIALOGUE_EMULATOR         command that runs it, e.g. "wine" (empty: none)
  DIALOGUE_NEWLINE          "lf", or "crlf" where text streams write CR LF
  DIALOGUE_STDLIB           "libstdc++" or "libc++": whose stream extraction runs
  DIALOGUE_STDLIB_VERSION   that library's major version, e.g. 12 or 19
  DIALOGUE_TMUX             tmux, for the console sessions
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pexpect
import pexpect.popen_spawn

# None where no program is handed over, as to a script that only drives
# the page; running one then fails in command().
PROGRAM = os.environ.get("DIALOGUE_PROGRAM")
EMULATOR = os.environ.get("DIALOGUE_EMULATOR", "")
NEWLINE = {"lf": b"\n", "crlf": b"\r\n"}[os.environ.get("DIALOGUE_NEWLINE", "lf")]
STDLIB = os.environ.get("DIALOGUE_STDLIB", "libstdc++")
STDLIB_VERSION = int(os.environ.get("DIALOGUE_STDLIB_VERSION", "0"))

# Bound for anything that must end: generous, so that a loaded machine
# never turns a pass into a failure.
ENDS_WITHIN = 30.0
# Once one wait has run out, the program is known to be at fault, and every
# later wait in the same test run gives up after this much: a program that
# never flushes fails the suite in seconds instead of minutes. An emulated
# program is given enough to show its own fault, not the emulator's pace.
AFTER_A_TIMEOUT = 5.0 if EMULATOR else 1.0
# How long a program that must wait is watched before it counts as waiting.
# A program that wrongly goes on is caught by this only when it is quick,
# but a waiting program is never taken for a wrong one, however slow. An
# emulated program is slow to react, so it is watched longer.
WAIT_PAUSE = 1.5 if EMULATOR else 0.4

PROMPTS = (
    b" Anna luku (int):  ",
    b" Anna luku (float):  ",
    b" Anna kirjain tai merkki (char): ",
)


def run_tests():
    """unittest's main, with CTest's exit codes: 77 (skipped) when every
    test was skipped, so that a skip is never counted as a pass."""
    result = unittest.main(module="__main__", exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    # A skipped subtest leaves the rest of its test running.
    whole_skips = [test for test, _ in result.skipped if not hasattr(test, "test_case")]
    sys.exit(77 if len(whole_skips) >= result.testsRun else 0)


def for_this_library(expected):
    """What this build's standard library does, from a table keyed by
    library ("libc++") or by library and the first major version that does
    it ("libc++ 19"); such an entry holds until the next version listed."""
    if not isinstance(expected, dict):
        return expected
    if STDLIB in expected:
        return expected[STDLIB]
    versions = sorted(int(key.split()[1]) for key in expected
                      if key.split()[0] == STDLIB and len(key.split()) == 2)
    known = [version for version in versions if version <= STDLIB_VERSION]
    if not known:
        raise AssertionError(f"no expectation for {STDLIB} {STDLIB_VERSION}, only for "
                             f"{', '.join(f'{STDLIB} {v}' for v in versions)} and later")
    return expected[f"{STDLIB} {known[-1]}"]


LOCALE_SOURCES = "/usr/share/i18n/locales"


def built_locale(name, folder):
    """Builds a locale such as fi_FI.UTF-8 into folder with localedef, for
    a system that may not have it; returns the environment that selects it.
    Raises SkipTest where it cannot be built."""
    language, charset = name.split(".")
    if not shutil.which("localedef"):
        raise unittest.SkipTest("localedef is missing (Debian package libc-bin)")
    if not os.path.exists(os.path.join(LOCALE_SOURCES, language)):
        raise unittest.SkipTest(f"the sources of {language} are missing from "
                                f"{LOCALE_SOURCES} (Debian package locales)")
    subprocess.run(["localedef", "-i", language, "-f", charset, os.path.join(folder, name)],
                   check=True, capture_output=True, timeout=120)
    return {"LOCPATH": folder, "LC_ALL": name}


def command(args=(), program=PROGRAM):
    if program is None:
        raise AssertionError("no program to run: DIALOGUE_PROGRAM is not set")
    return ([EMULATOR] if EMULATOR else []) + [program, *args]


def echo_sentence(integer, floating, character):
    """The echo line without its line end; the numbers as written by
    default formatting, the character as its one byte."""
    return (b"Luvut olivat " + integer.encode() + b" ja " + floating.encode()
            + b", annettu merkki  " + character)


def expected_output(integer, floating, character):
    """Everything the program writes in one run, with the answers it echoes."""
    lines = [*PROMPTS, b"", echo_sentence(integer, floating, character)]
    return b"".join(line + NEWLINE for line in lines)


def run_batch(stdin, args=(), env=None, program=PROGRAM):
    """Runs the program once with stdin from bytes; returns the completed
    process. A program that does not end is killed and reported."""
    try:
        return subprocess.run(command(args, program), input=stdin, capture_output=True,
                              timeout=ENDS_WITHIN, env=env)
    except subprocess.TimeoutExpired as stuck:
        raise AssertionError(f"the program did not end within {ENDS_WITHIN} s; "
                             f"it had written {stuck.stdout!r}") from None


class _Bound:
    """The time a wait may take: ENDS_WITHIN, until one wait has run out."""
    timed_out = False

    @classmethod
    def seconds(cls):
        return AFTER_A_TIMEOUT if cls.timed_out else ENDS_WITHIN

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
    # How long a program that must wait is watched (WAIT_PAUSE).
    wait_pause = WAIT_PAUSE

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

    def expect(self, text):
        """Waits until text is on the screen after what was matched before."""
        deadline = time.monotonic() + _Bound.seconds()
        while self.screen.find(text, self.seen) < 0:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                self.fail(f"{text!r} did not appear {_Bound.ran_out()}")
            if not self._update(remaining):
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
        deadline = time.monotonic() + _Bound.seconds()
        while (remaining := deadline - time.monotonic()) > 0:
            if not self._update(remaining):
                break
        else:
            self.fail(f"the program did not end {_Bound.ran_out()}")
        while self._status() is None:
            if time.monotonic() > deadline + 1.0:
                self.fail("the program closed its output but did not end")
            time.sleep(0.05)
        self.test.assertEqual(self._status(), 0, self.screen)
        self.stderr.seek(0)
        self.test.assertEqual(self.stderr.read(), b"")


class _PexpectSession(Session):
    """A session that pexpect runs: its screen is the bytes that the
    program's output carries. Standard error goes to a file of its own."""

    def __init__(self, test, child, stderr):
        super().__init__(test, stderr)
        self.child = child

    def _update(self, timeout):
        try:
            self.screen += self.child.read_nonblocking(65536, timeout=max(timeout, 0))
        except pexpect.TIMEOUT:
            pass
        except pexpect.EOF:
            return False
        return True

    @staticmethod
    def _standard_error_to(stderr):
        """preexec_fn for the child: its standard error to the file, a
        tempfile.NamedTemporaryFile, opened by name, since pexpect closes
        the parent's other files in the child before it calls this."""
        def redirect():
            os.dup2(os.open(stderr.name, os.O_WRONLY), 2)
        return redirect


class PipeSession(_PexpectSession):
    """Standard input and output are pipes: nothing but the program's own
    flushes puts text where the reader can see it."""

    echoes_input = False

    def __init__(self, test):
        stderr = tempfile.NamedTemporaryFile()
        child = pexpect.popen_spawn.PopenSpawn(command(),
                                               preexec_fn=self._standard_error_to(stderr))
        super().__init__(test, child, stderr)

    def shown(self, *lines):
        return b"".join(line + NEWLINE for line in lines)

    def type(self, text):
        self.child.send(text)

    def end_input(self):
        self.child.sendeof()  # closes the pipe

    def _status(self):
        return self.child.proc.poll()

    def close(self):
        if self.child.proc.poll() is None:
            self.child.proc.kill()
        self.child.proc.wait()
        for stream in (self.child.proc.stdin, self.child.proc.stdout):
            stream.close()
        super().close()


class TerminalSession(_PexpectSession):
    """Standard input and output are a Unix pseudo-terminal, in the cooked
    mode that a terminal starts in (line editing, echo, Enter read as a
    newline, a newline shown as CR LF): the bytes read from it are what a
    terminal shows."""

    def __init__(self, test):
        stderr = tempfile.NamedTemporaryFile()
        program, *args = command()
        child = pexpect.spawn(program, args, echo=True, dimensions=(24, 80),
                              preexec_fn=self._standard_error_to(stderr))
        super().__init__(test, child, stderr)

    def shown(self, *lines):
        return b"".join(line + b"\r\n" for line in lines)

    def type(self, text):
        self.child.send(text.replace(b"\n", b"\r"))

    def end_input(self):
        self.child.sendeof()  # Ctrl-D, at the start of a line

    def _status(self):
        if self.child.isalive():
            return None
        return (self.child.exitstatus if self.child.signalstatus is None
                else -self.child.signalstatus)

    def close(self):
        self.child.close(force=True)
        super().close()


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


def tmux_version():
    """tmux's version as numbers, (3, 5) for "tmux 3.5a"."""
    output = subprocess.run([os.environ["DIALOGUE_TMUX"], "-V"], capture_output=True,
                            text=True, check=True, timeout=30).stdout
    match = re.search(r"(\d+)\.(\d+)", output)
    if not match:
        raise AssertionError(f"no version in tmux -V's {output!r}")
    return int(match.group(1)), int(match.group(2))


def windows_path(path):
    """A file's path as wine's programs name it, on its drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class ConsoleSession(PolledSession):
    """The program in a terminal emulator (tmux), its screen read as a
    person sees it. Started under wine, the program runs on wine's console,
    which draws on that terminal with escape sequences and hands Enter to
    the program as CR LF, as the Windows console does.

    The screen holds the terminal's lines, scrolled-off ones included, with
    trailing blanks dropped: wine's console erases where a program writes
    spaces, so trailing spaces cannot be told from empty cells.
    """

    eight_bit_code_page = bool(EMULATOR)
    # One tmux server serves the sessions of a test run, with its socket,
    # its configuration and the sessions' files in one folder.
    _tmux = None  # the command that talks to that server
    _folder = None
    _count = 0

    @classmethod
    def _start_server(cls):
        cls._folder = tempfile.TemporaryDirectory()
        config = os.path.join(cls._folder.name, "tmux.conf")
        with open(config, "w") as file:
            # Keep the screen of an ended program, and nothing on it but
            # what the program drew.
            file.write("set -g remain-on-exit on\nset -g status off\n"
                       "set -g history-limit 1000\nset -g exit-empty off\n")
        cls._tmux = [os.environ["DIALOGUE_TMUX"], "-S",
                     os.path.join(cls._folder.name, "socket"), "-f", config]
        unittest.addModuleCleanup(cls._stop_server)

    @classmethod
    def _stop_server(cls):
        subprocess.run(cls._tmux + ["kill-server"], capture_output=True, timeout=30)
        cls._folder.cleanup()
        cls._tmux = cls._folder = None

    def __init__(self, test, code_page=None, launcher=None):
        """code_page: the console's code page, as chcp sets it (wine: the
        Windows program is started by cmd, after its chcp); None keeps the
        console's default. launcher: a .cmd file that cmd runs in place of
        the program, as a double click in Windows' file manager does."""
        if ConsoleSession._tmux is None:
            ConsoleSession._start_server()
        ConsoleSession._count += 1
        self.name = f"dialogue{ConsoleSession._count}"
        # Standard error goes to a file, so that it can be checked empty.
        stderr_path = os.path.join(self._folder.name, self.name + ".stderr")
        super().__init__(test, open(stderr_path, "w+b"))
        self.console_reads = False
        # The exit status is written to a file as the program ends. The
        # terminal's end would come later, or not at all: wine's console
        # host may hold the terminal open after the program has ended.
        self.status_path = os.path.join(self._folder.name, self.name + ".status")
        status = shlex.quote(self.status_path)
        # wine's console converts between the terminal's encoding, taken
        # from the locale, and its 8-bit code page; UTF-8 as tmux speaks.
        # The terminal's suspend key is turned off, so that Ctrl-Z reaches
        # the console as a key, as on Windows, instead of stopping wine.
        program = command()
        if (code_page is not None or launcher is not None) and not EMULATOR:
            raise ValueError("a code page and a launcher are the Windows console's")
        if code_page is not None:
            # cmd runs the program on its console, once chcp has set the
            # code page there, as a user of cmd on Windows does.
            program = [EMULATOR, "cmd", "/c", f"chcp {code_page} >nul & {windows_path(PROGRAM)}"]
        if launcher is not None:
            program = [EMULATOR, "cmd", "/c", windows_path(launcher)]
        run = ("stty susp undef; " + shlex.join(["env", "LC_ALL=C.UTF-8", *program])
               + f" 2>{shlex.quote(stderr_path)}; echo $? >{status}.new && mv {status}.new {status}")
        self._run_tmux("new-session", "-d", "-s", self.name, "-x", "80", "-y", "24", run)

    def _run_tmux(self, *args):
        return subprocess.run(self._tmux + list(args), capture_output=True,
                              check=True, timeout=30).stdout

    def shown(self, *lines):
        return b"".join(line.rstrip(b" ") + b"\n" for line in lines)

    def drawn(self, character):
        """How the terminal draws a character that the console writes. tmux
        3.3a (Debian 12) draws nothing for a C1 control character (U+0080
        to U+009F); 3.5a (Debian 13) keeps it in its cell, and capture-pane
        gives it back."""
        if 0x80 <= ord(character) <= 0x9f and tmux_version() < (3, 5):
            return b""
        return character.encode()

    def type(self, text):
        if EMULATOR and not self.console_reads:
            self._wait_for_the_console()
        keys = [f"{byte:02x}" for byte in text.replace(b"\n", b"\r")]
        self._run_tmux("send-keys", "-t", self.name, "-H", *keys)

    def _wait_for_the_console(self):
        """wine's console takes the terminal out of canonical mode when the
        program first reads. Keys typed before that would meet the
        terminal's own line editing and echo, which no person sees on the
        Windows console, so typing waits until then."""
        import termios
        tty = self._run_tmux("display-message", "-p", "-t", self.name,
                             "#{pane_tty}").decode().strip()
        fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY)
        try:
            deadline = time.monotonic() + _Bound.seconds()
            while termios.tcgetattr(fd)[3] & termios.ICANON:
                if time.monotonic() > deadline:
                    self.fail(f"wine's console did not start reading {_Bound.ran_out()}")
                time.sleep(0.05)
        finally:
            os.close(fd)
        self.console_reads = True

    def end_input(self):
        # Ctrl-Z then Enter, as on the Windows console: the C runtime reads
        # the Ctrl-Z as the end of input. (Ctrl-D is no key there: it
        # reaches the program as the byte 0x04.)
        self.type(b"\x1a\n")

    def _capture(self):
        lines = self._run_tmux("capture-pane", "-p", "-S", "-", "-t", self.name).split(b"\n")
        # What tmux writes once the terminal has closed.
        lines = [line for line in lines if not line.startswith(b"Pane is dead")]
        while lines and not lines[-1].strip():
            lines.pop()
        return b"".join(line.rstrip() + b"\n" for line in lines)

    def _status(self):
        try:
            with open(self.status_path) as file:
                return int(file.read())
        except FileNotFoundError:
            return None

    def close(self):
        subprocess.run(self._tmux + ["kill-session", "-t", self.name],
                       capture_output=True, timeout=30)
        super().close()


TRANSPORTS = {"pipe": PipeSession, "terminal": TerminalSession, "console": ConsoleSession}
