"""The page, as a learner opens it: the web ZIP made by CPack, unpacked,
index.html opened from file:// in headless Chromium, and typed into with
key events. It runs the scenarios of the pipe, terminal and console tests,
the batch table's echoes through the page's own input path, and what only
a page has: the status line, Backspace, Ctrl-C, pasting, running again,
the code shown, and no request to the network. Made again from the source
tarball elsewhere, the ZIP is the same bytes.

  DIALOGUE_CPACK, DIALOGUE_CPACK_CONFIG  cpack and the build's configuration
  DIALOGUE_PRESET   the configure preset of the build
  and what browser.py and elsewhere.py take.
"""

import base64
import os
import subprocess
import tempfile
import time
import unittest
import zipfile

from browser import ENDED, STOPPED, WAITING, Browser, BrowserSession
from dialogue import ENDS_WITHIN, PROMPTS, echo_sentence, expected_output, for_this_library
from dialogue import run_tests
from elsewhere import PACKING_ENVIRONMENT, SOURCE_DIR, second_build
from test_batch import CASES
import test_waits

VERSION = os.environ["DIALOGUE_VERSION"]
NAME = f"kysely-{VERSION}-web"


def make_package(cpack_config, into, **settings):
    made = subprocess.run([os.environ["DIALOGUE_CPACK"], "-G", "ZIP", "--config", cpack_config,
                           "-B", into], capture_output=True, text=True, timeout=300,
                          **({"env": PACKING_ENVIRONMENT} | settings))
    if made.returncode != 0:
        raise AssertionError(f"cpack failed:\n{made.stdout}{made.stderr}")
    return os.path.join(into, NAME + ".zip")


def setUpModule():
    global package, unpacked
    folder = tempfile.TemporaryDirectory()
    unittest.addModuleCleanup(folder.cleanup)
    package = make_package(os.environ["DIALOGUE_CPACK_CONFIG"], folder.name)
    unpacked = os.path.join(folder.name, "unpacked")
    with zipfile.ZipFile(package) as archive:
        archive.extractall(unpacked)
    BrowserSession.page = os.path.join(unpacked, NAME, "index.html")


def wait_until(condition, what):
    deadline = time.monotonic() + ENDS_WITHIN
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} did not happen within {ENDS_WITHIN} s")
        time.sleep(0.05)


class PageWaitsTest(test_waits.WaitsTest):
    """The scenarios of the pipe, terminal and console tests, and the
    screen of a normal run, on the page."""

    session_class = BrowserSession

    def check_normal_run(self, session):
        self.assertEqual(session.output(), expected_output("5", "3.14", b"x"))


class WebPageTest(unittest.TestCase):

    def session(self):
        session = BrowserSession(self)
        session.expect(session.shown(PROMPTS[0]))
        return session

    def test_package_holds_the_page_and_the_documents(self):
        with zipfile.ZipFile(package) as archive:
            names = set(archive.namelist())
        for name in ("index.html", "kysely.js", "page.js", "page.css", "xterm.js", "xterm.css",
                     "xterm-LICENSE", "README.md", "README.fi.md", "LICENSE", "CHANGELOG.md"):
            self.assertIn(f"{NAME}/{name}", names)

    def test_a_two_byte_letter_is_two_bytes(self):
        with self.session() as session:
            session.type("5\n3.14\n\u00e4\n".encode())
            session.assert_ends()
            # The first byte is the answer; the second and Enter end the
            # closing pause.
            self.assertEqual(session.output(), expected_output("5", "3.14", b"\xc3"))

    def test_batch_table_through_the_page_input(self):
        driver = Browser.get()
        for name, (stdin, answers) in CASES.items():
            with self.subTest(name), self.session() as session:
                driver.execute_script(
                    "window.kyselyPage.enter(Uint8Array.from(atob(arguments[0]), "
                    "function (c) { return c.charCodeAt(0); }));"
                    "window.kyselyPage.endInput();", base64.b64encode(stdin).decode())
                wait_until(lambda: ENDED.fullmatch(session.status()), "the end of the run")
                self.assertEqual(session.output(), expected_output(*for_this_library(answers)))
                self.assertEqual(session._status(), 0)

    def test_nothing_reaches_the_program_before_enter_and_backspace_edits(self):
        with self.session() as session:
            session.type(b"45")
            session.expect(b"45\n")  # the terminal's echo
            session.assert_waiting()  # the program has nothing yet
            self.assertEqual(session.output(), PROMPTS[0] + b"\n")
            session.type(b"\x7f\x7f7\n")  # Backspace twice
            session.expect(session.shown(PROMPTS[1]))
            session.type(b"1\nx\n\n")
            session.assert_ends()
            self.assertEqual(session.output(), expected_output("7", "1", b"x"))

    def test_pasted_lines_are_typed_lines(self):
        driver = Browser.get()
        with self.session() as session:
            driver.execute_script("window.kyselyPage.terminal.paste(arguments[0]);",
                                  "7\n2.5\nq\n")
            session.expect(session.shown(b"", echo_sentence("7", "2.5", b"q")))
            session.assert_waiting()
            driver.execute_script("window.kyselyPage.terminal.paste('\\n');")
            session.assert_ends()

    def test_a_very_long_pasted_line_does_not_hang_the_page(self):
        driver = Browser.get()
        with self.session() as session:
            driver.execute_script("window.kyselyPage.terminal.paste(arguments[0]);",
                                  "9" * 1_000_000 + "\n")
            session.assert_ends()
            self.assertEqual(session.output(), expected_output("2147483647", "0", b"?"))

    def test_ctrl_c_stops_the_run_and_enter_runs_it_again(self):
        with self.session() as session:
            session.type(b"5\x03")
            wait_until(lambda: session.status() == STOPPED, "the stop")
            session.expect(b"5^C\n")
            session.type(b"\n")
            wait_until(lambda: session.status() == WAITING, "a new run")
            self.assertEqual(session.output(), PROMPTS[0] + b"\n")

    def test_run_again_after_the_end(self):
        driver = Browser.get()
        from selenium.webdriver.common.by import By
        with self.session() as session:
            session.type(b"a\n")
            session.assert_ends()
            again = driver.find_element(By.ID, "run-again")
            self.assertTrue(again.is_displayed())
            again.click()
            wait_until(lambda: session.status() == WAITING, "a new run")
            self.assertEqual(session.output(), PROMPTS[0] + b"\n")
            self.assertFalse(again.is_displayed())

    def test_shows_the_code_that_runs_and_reads_to_assistive_technology(self):
        driver = Browser.get()
        from selenium.webdriver.common.by import By
        with self.session():
            shown = driver.find_element(By.ID, "source").get_property("textContent")
            with open(os.path.join(SOURCE_DIR, "src", "main.cpp")) as file:
                self.assertEqual(shown, file.read())
            status = driver.find_element(By.ID, "status")
            self.assertEqual(status.get_attribute("role"), "status")
            # xterm.js's screen reader mode: the rows in an accessibility
            # tree, which it fills as it renders.
            def tree():
                return driver.execute_script(
                    "var tree = document.querySelector('.xterm-accessibility-tree');"
                    "return tree ? tree.textContent : '';")
            wait_until(lambda: PROMPTS[0].decode().strip() in tree(),
                       "the prompt in the accessibility tree")

    def test_zz_no_request_left_the_page(self):
        # Named to run last, after every page the other tests opened.
        with self.session() as session:
            session.type(b"5\n3.14\nx\n\n")
            session.assert_ends()
        outside = [url for url in Browser.requests()
                   if not url.startswith(("file:", "data:", "chrome:", "about:"))]
        self.assertEqual(outside, [])
        self.assertEqual([message for message in Browser.console()
                          if "Content Security Policy" in message], [])

    def test_second_build_elsewhere_makes_the_same_zip(self):
        # Emscripten keeps its libraries in a cache of its own, which
        # another user reads and does not lock.
        with second_build(self, os.environ["DIALOGUE_PRESET"],
                          {"EM_FROZEN_CACHE": "1"}) as (cpack_config, settings, packages):
            again = make_package(cpack_config, packages, **settings)
            for suffix in ("", ".sha256"):
                with open(package + suffix, "rb") as one, open(again + suffix, "rb") as other:
                    self.assertTrue(one.read() == other.read(), f"another {NAME}.zip{suffix}")


if __name__ == "__main__":
    run_tests()
