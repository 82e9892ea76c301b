"""The program on a Unix pseudo-terminal, run by pexpect, as a person runs
it in a terminal."""

import os
import tempfile

import pexpect

from program import command
from session import Session


class PexpectSession(Session):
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


class TerminalSession(PexpectSession):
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
