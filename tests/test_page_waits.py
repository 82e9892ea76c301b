"""The page's waits: the scenarios of the pipe, terminal and console tests
(wait_scenarios.py) and the screen of a normal run, in every engine, and
what only a page shows of them, a wait inside a number; the same on the
program built with Emscripten's run-time checks, which stop a wait that
goes through a function that Asyncify did not rewrite; and every row of
the batch table and of the READMEs' float table through the page's own
input path. What no engine changes runs in Chromium alone.

Run with the others by test_web_page.py, or alone with its environment.
"""

import base64
import unittest

from answers import CASES
from browser import ENDED, Browser, BrowserSession
from documents import FLOAT_TABLES, float_table_rows
from page import checked_page, libraries, once, opened_session, skip_unless, unpack
from program import PROMPTS, echo_sentence, expected_output, for_library, run_tests
from wait_scenarios import WaitScenarios


def setUpModule():
    unpack()


class CheckedBrowserSession(BrowserSession):
    """The page with the program built with Emscripten's run-time checks."""

    def __init__(self, test):
        super().__init__(test, page=checked_page())


class PageWaitsTest(WaitScenarios, unittest.TestCase):
    """The scenarios of the pipe, terminal and console tests, and the
    screen of a normal run, on the page."""

    session_class = BrowserSession

    def check_normal_run(self, session):
        self.assertEqual(session.output(), expected_output("5", "3.14", b"x"))

    def test_waits_inside_a_number(self):
        # Ctrl-D hands over the line so far: each number read takes what
        # it has and waits, in the middle of the number, for the rest.
        with self.session_class(self) as session:
            session.expect(session.shown(PROMPTS[0]))
            for part, then in ((b"12\x04", b"12"), (b"34\n", session.shown(b"34", PROMPTS[1])),
                               (b"3.\x04", b"3."), (b"5\n", session.shown(b"5", PROMPTS[2]))):
                session.type(part)
                session.expect(then)
                session.assert_waiting()
            session.type(b"x\n")
            session.expect(session.shown(b"x", b"", echo_sentence("1234", "3.5", b"x")))
            session.assert_waiting()
            session.type(b"\n")
            session.assert_ends()


class CheckedPageWaitsTest(PageWaitsTest):
    """The same on the checked program: every kind of read waits there, at
    a prompt, inside a number, at the closing pause and for the end of
    input."""

    session_class = CheckedBrowserSession

    @classmethod
    def setUpClass(cls):
        skip_unless(["chromium"], "the engine changes nothing of the checked program's waits")


class CheckedOtherLibraryBrowserSession(BrowserSession):
    """The same with the other library's checked program, as a link
    chooses it."""

    def __init__(self, test):
        super().__init__(test, page=checked_page(), library=libraries()[1][0])


class CheckedOtherLibraryPageWaitsTest(CheckedPageWaitsTest):
    """The same on the other library's checked program, whose read path is
    a list of its own."""

    session_class = CheckedOtherLibraryBrowserSession


class BatchTest(unittest.TestCase):
    """Every row of the batch table, handed over whole with the end of
    input after it, one run after another on one page."""

    # One run, in the page, with a library chosen (or the default): the
    # run-again button's click, the bytes handed over and the end of input
    # after them, then the wait for the end; returns the program's output
    # and the status line.
    ROW_SCRIPT = """
        var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
        var choice = document.getElementById("library");
        choice.value = arguments[1] || choice.options[0].value;
        var done = arguments[arguments.length - 1];
        var stop = document.getElementById("stop");
        if (!stop.hidden) stop.click();
        document.getElementById("run-again").click();
        window.kyselyPage.enter(bytes);
        window.kyselyPage.endInput();
        (function look() {
            var status = document.getElementById("status").textContent;
            if (/paluuarvo/.test(status)) {
                done([window.kyselyPage.output, status]);
            } else {
                setTimeout(look, 5);
            }
        })();"""

    def run_rows(self, cases, library):
        """Each case through the program of a library, (value, major
        version) as page.libraries() gives it; its answers the library's."""
        driver = Browser.get()
        with opened_session(self):  # the page, loaded
            pass
        for name, (stdin, answers) in cases.items():
            with self.subTest(name, library=library[0]):
                output, status = driver.execute_async_script(
                    self.ROW_SCRIPT, base64.b64encode(stdin).decode(), library[0])
                self.assertEqual(bytes(output), expected_output(*for_library(answers, *library)))
                self.assertEqual(ENDED.fullmatch(status).group(1), "0")

    @once
    def test_batch_table(self):
        # Every row through the page's default program; through the other,
        # the rows where the libraries differ.
        default, other = libraries()
        self.run_rows(CASES, default)
        self.run_rows({name: case for name, case in CASES.items() if isinstance(case[1], dict)},
                      other)

    @once
    def test_float_table_of_the_readmes(self):
        # Each library's column, as it holds for the library's version:
        # the page's default reads as the libstdc++ column.
        self.assertEqual(libraries()[0][0], "libstdc++")
        for library in libraries():
            cases = {f"{path}: {value}": (f"5\n{value}\nz\n".encode(),
                                          ("5", floating, character.encode()))
                     for path in FLOAT_TABLES
                     for value, floating, character in float_table_rows(path, *library)}
            self.run_rows(cases, library)


if __name__ == "__main__":
    run_tests()
