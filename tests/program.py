"""The program under test: how to start it, what it writes, and what each
standard library's extraction makes of an answer.

CTest hands over the program and the facts of the platform it was built for
in environment variables (see tests/CMakeLists.txt), read when asked for:

  DIALOGUE_PROGRAM          path of the built executable
  DIALOGUE_EMULATOR         command that runs it, e.g. qemu-aarch64 (empty: none)
  DIALOGUE_NEWLINE          "lf", or "crlf" where text streams write CR LF
  DIALOGUE_STDLIB           "libstdc++" or "libc++": whose stream extraction runs
  DIALOGUE_STDLIB_VERSION   that library's major version, e.g. 12 or 19
"""

import os
import shutil
import subprocess
import sys
import unittest

# Bound for anything that must end: generous, so that a loaded machine
# never turns a pass into a failure.
ENDS_WITHIN = 30.0

PROMPTS = (
    b" Anna luku (int):  ",
    b" Anna luku (float):  ",
    b" Anna kirjain tai merkki (char): ",
)


def emulator():
    """The command that runs the program, or "" where it runs as it is."""
    return os.environ.get("DIALOGUE_EMULATOR", "")


def newline():
    """The bytes a text stream writes for "\\n"."""
    return {"lf": b"\n", "crlf": b"\r\n"}[os.environ.get("DIALOGUE_NEWLINE", "lf")]


def standard_library():
    """(name, major version) of the C++ library whose extraction runs."""
    return (os.environ.get("DIALOGUE_STDLIB", "libstdc++"),
            int(os.environ.get("DIALOGUE_STDLIB_VERSION", "0")))


def program():
    """The built executable."""
    path = os.environ.get("DIALOGUE_PROGRAM")
    if not path:
        raise AssertionError("no program to run: DIALOGUE_PROGRAM is not set")
    return path


def command(args=(), program_path=None):
    """The command line that runs the program, or another build of it."""
    return ([emulator()] if emulator() else []) + [program_path or program(), *args]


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
    return for_library(expected, *standard_library())


def for_library(expected, library, version):
    """What a library of a major version does, from such a table."""
    if not isinstance(expected, dict):
        return expected
    if library in expected:
        return expected[library]
    versions = sorted(int(key.split()[1]) for key in expected
                      if key.split()[0] == library and len(key.split()) == 2)
    known = [listed for listed in versions if listed <= version]
    if not known:
        raise AssertionError(f"no expectation for {library} {version}, only for "
                             f"{', '.join(f'{library} {v}' for v in versions)} and later")
    return expected[f"{library} {known[-1]}"]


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


def echo_sentence(integer, floating, character):
    """The echo line without its line end; the numbers as written by
    default formatting, the character as its one byte."""
    return (b"Luvut olivat " + integer.encode() + b" ja " + floating.encode()
            + b", annettu merkki  " + character)


def expected_output(integer, floating, character):
    """Everything the program writes in one run, with the answers it echoes."""
    lines = [*PROMPTS, b"", echo_sentence(integer, floating, character)]
    return b"".join(line + newline() for line in lines)


def run_batch(stdin, args=(), env=None, program_path=None):
    """Runs the program once with stdin from bytes; returns the completed
    process. A program that does not end is killed and reported."""
    try:
        return subprocess.run(command(args, program_path), input=stdin, capture_output=True,
                              timeout=ENDS_WITHIN, env=env)
    except subprocess.TimeoutExpired as stuck:
        raise AssertionError(f"the program did not end within {ENDS_WITHIN} s; "
                             f"it had written {stuck.stdout!r}") from None
