"""When the program waits for input and when it goes on without waiting:
the scenarios of wait_scenarios.py on the transport that
DIALOGUE_TRANSPORT names (see session.py and its transports):

  pipe      standard input and output are pipes: text reaches the reader
            only when the program flushes it
  terminal  a Unix pseudo-terminal with echo on, as a person uses the
            program on Linux (where DIALOGUE_TRANSPORT is not set)
  console   a terminal emulator's screen; the Windows build runs there on
            wine's console, as on the Windows console
"""

import os
import unittest

from console_session import ConsoleSession
from pipe_session import PipeSession
from program import run_tests
from terminal_session import TerminalSession
from wait_scenarios import WaitScenarios

TRANSPORTS = {"pipe": PipeSession, "terminal": TerminalSession, "console": ConsoleSession}


class WaitsTest(WaitScenarios, unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.session_class = TRANSPORTS[os.environ.get("DIALOGUE_TRANSPORT", "terminal")]


if __name__ == "__main__":
    run_tests()
