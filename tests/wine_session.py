"""Starts and ends the wine session that the Windows tests run in.

The first program run in a new wine session starts wine's background
services, which keep that program's output handles open: a test reading
that output to its end would hang. So the session is started here with its
output sent nowhere, under one persistent wineserver that serves every test
run, and is ended once the tests are done.
"""

import os
import subprocess
import sys

QUIET = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
WINESERVER = os.environ["DIALOGUE_WINESERVER"]


def start():
    # A session left over from an interrupted run would keep the new
    # wineserver from starting.
    stop()
    # wineserver serves an existing prefix folder only; wineboot fills it.
    os.makedirs(os.environ["WINEPREFIX"], exist_ok=True)
    # The runtime folder must be the user's own and private, or it counts
    # as invalid.
    runtime = os.environ["XDG_RUNTIME_DIR"]
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    os.chmod(runtime, 0o700)
    subprocess.run([WINESERVER, "--persistent"], check=True, timeout=60, **QUIET)
    # A new prefix is set up here, which takes a while.
    subprocess.run([os.environ["DIALOGUE_EMULATOR"], "wineboot"], check=True, timeout=600, **QUIET)


def stop():
    subprocess.run([WINESERVER, "--kill"], timeout=60, **QUIET)
    subprocess.run([WINESERVER, "--wait"], timeout=60, **QUIET)


if __name__ == "__main__":
    {"start": start, "stop": stop}[sys.argv[1]]()
