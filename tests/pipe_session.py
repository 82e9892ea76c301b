"""The program on pipes, run by pexpect: nothing but the program's own
flushes puts its text where the reader can see it."""

import os
import tempfile

import pexpect
import pexpect.popen_spawn

from program import command, newline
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


class PipeSession(PexpectSession):
    """Standard input and output are pipes: nothing but the program's own
    flushes puts text where the reader can see it."""

    echoes_input = False

    def __init__(self, test):
        stderr = tempfile.NamedTemporaryFile()
        child = pexpect.popen_spawn.PopenSpawn(command(),
                                               preexec_fn=self._standard_error_to(stderr))
        super().__init__(test, child, stderr)

    def shown(self, *lines):
        return b"".join(line + newline() for line in lines)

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
