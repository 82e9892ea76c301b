"""The program on a Unix pseudo-terminal, run by pexpect, as a person runs
it in a terminal."""

import tempfile

import pexpect

from pipe_session import PexpectSession
from program import command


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
