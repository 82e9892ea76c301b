"""The program in a terminal emulator, tmux, its screen read as a person
sees it; a Windows program there on wine's console (DIALOGUE_CONSOLE
"windows"), which draws on that terminal as the Windows console does.

  DIALOGUE_TMUX     tmux
  DIALOGUE_CONSOLE  "windows" where the program runs on the Windows
                    console, under the emulator; else the terminal's own
"""

import os
import re
import shlex
import subprocess
import tempfile
import time
import unittest

from program import command, emulator, program
from session import PolledSession, Bound


def windows_console():
    """Whether the program runs on (wine's) Windows console."""
    return os.environ.get("DIALOGUE_CONSOLE") == "windows"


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

    @property
    def eight_bit_code_page(self):
        return windows_console()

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
        started = command()
        if (code_page is not None or launcher is not None) and not windows_console():
            raise ValueError("a code page and a launcher are the Windows console's")
        if code_page is not None:
            # cmd runs the program on its console, once chcp has set the
            # code page there, as a user of cmd on Windows does.
            started = [emulator(), "cmd", "/c", f"chcp {code_page} >nul & {windows_path(program())}"]
        if launcher is not None:
            started = [emulator(), "cmd", "/c", windows_path(launcher)]
        run = ("stty susp undef; " + shlex.join(["env", "LC_ALL=C.UTF-8", *started])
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
        if windows_console() and not self.console_reads:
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
            deadline = time.monotonic() + Bound.seconds()
            while termios.tcgetattr(fd)[3] & termios.ICANON:
                if time.monotonic() > deadline:
                    self.fail(f"wine's console did not start reading {Bound.ran_out()}")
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
