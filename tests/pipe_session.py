"""The program on pipes: nothing but the program's own flushes puts its
text where the reader can see it. A pipe also tells when the program has
begun to wait: once it sleeps in a read of its empty standard input,
everything that it wrote before is in the pipe, so a text that is not
there then never comes (Linux, a program that runs as it is)."""

import os
import platform
import select
import subprocess
import tempfile

from program import command, emulator, newline
from session import Session

# read(2)'s number on the machines whose programs run here as they are.
READ_SYSCALL = {"x86_64": "0", "aarch64": "63", "i686": "3", "i386": "3"}


class PipeSession(Session):
    """Standard input and output are pipes, standard error a file."""

    echoes_input = False

    def __init__(self, test):
        stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command(), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=stderr)
        self.output = self.process.stdout.fileno()
        os.set_blocking(self.output, False)
        super().__init__(test, stderr)

    def shown(self, *lines):
        return b"".join(line + newline() for line in lines)

    def type(self, text):
        self.process.stdin.write(text)
        self.process.stdin.flush()

    def end_input(self):
        self.process.stdin.close()

    def _update(self, timeout):
        ready, _, _ = select.select([self.output], [], [], max(timeout, 0))
        if not ready:
            return True
        chunks = []
        while True:
            try:
                chunk = os.read(self.output, 65536)
            except BlockingIOError:
                break
            if not chunk:
                if not chunks:
                    return False
                break
            chunks.append(chunk)
        self.screen += b"".join(chunks)
        return True

    def _waits_for_input(self):
        """Whether the program sleeps in a read of its standard input,
        seen in /proc twice around its state; False where that cannot be
        seen (an emulator runs it, another kernel, another machine)."""
        read = READ_SYSCALL.get(platform.machine())
        if emulator() or read is None:
            return False

        def reading():
            with open(f"/proc/{self.process.pid}/syscall") as file:
                call = file.read().split()
            return len(call) > 1 and call[0] == read and int(call[1], 16) == 0

        try:
            if not reading():
                return False
            with open(f"/proc/{self.process.pid}/stat") as file:
                state = file.read().rpartition(")")[2].split()[0]
            return state == "S" and reading()
        except (OSError, ValueError, IndexError):
            return False

    def _status(self):
        return self.process.poll()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for stream in (self.process.stdin, self.process.stdout):
            try:
                stream.close()
            except BrokenPipeError:
                pass
        super().close()
