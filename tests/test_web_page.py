"""The page, as a learner opens it: the web ZIP made by CPack, unpacked,
index.html opened from file:// in a browser of one of three engines
(browser.py: Chromium, WebKit, Gecko), and typed into with key events. In
every engine it runs the scenarios of the pipe, terminal and console
tests, and what only a page has: the status line, Backspace, Ctrl-C and
Ctrl-D and their buttons, pasting from the clipboard, running again, the
table of reads, the code shown, the layout at 360 px, the
Content-Security-Policy holding, and an accessibility audit by axe-core.
What only Chromium's driver can do runs in Chromium alone: the requests
in its log, a phone's touch and keyboard, text committed by an on-screen
keyboard and by an input method, and what a screen reader is given. What
no engine changes runs once, in Chromium: the batch table's echoes
through the page's own input path, the scenarios and the batch table on
the program built with Emscripten's run-time checks (which stop a wait
that goes through a function that Asyncify did not rewrite), what the ZIP
holds, and that made again from the source tarball elsewhere, the ZIP is
the same bytes.

  DIALOGUE_CPACK, DIALOGUE_CPACK_CONFIG  cpack and the build's configuration
  DIALOGUE_PRESET   the configure preset of the build
  DIALOGUE_CHECKED_PROGRAM  kysely.js built with -sASSERTIONS
  DIALOGUE_AXE      axe-core's axe.min.js
  and what browser.py and elsewhere.py take.
"""

import base64
import os
import re
import shutil
import tempfile
import time
import unittest
import zipfile
from urllib.parse import quote

from answers import CASES
from browser import (ENDED, SCREEN_SCRIPT, STOPPED, WAITING, Browser, BrowserSession,
                     only_in)
from documents import FLOAT_TABLES, SOURCE_DIR, float_table_rows
from elsewhere import assert_same_release, second_build
from packages import listed_files, make_package, package_files
from program import (ENDS_WITHIN, PROMPTS, echo_sentence, expected_output, for_this_library,
                     run_tests, standard_library)
from test_documents import DOCUMENTS, markdown_examples
from wait_scenarios import WaitScenarios

VERSION = os.environ["DIALOGUE_VERSION"]
NAME = f"kysely-{VERSION}-web"


def setUpModule():
    global package, checked_page
    folder = tempfile.TemporaryDirectory()
    unittest.addModuleCleanup(folder.cleanup)
    package = make_package(os.environ["DIALOGUE_CPACK_CONFIG"], folder.name, "ZIP")
    unpacked = os.path.join(folder.name, "unpacked")
    with zipfile.ZipFile(package) as archive:
        archive.extractall(unpacked)
    BrowserSession.page = os.path.join(unpacked, NAME, "index.html")
    # The same page around the checked program.
    checked = os.path.join(folder.name, "checked")
    shutil.copytree(os.path.join(unpacked, NAME), checked)
    shutil.copy(os.environ["DIALOGUE_CHECKED_PROGRAM"], os.path.join(checked, "kysely.js"))
    checked_page = os.path.join(checked, "index.html")


def wait_until(condition, what):
    deadline = time.monotonic() + ENDS_WITHIN
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} did not happen within {ENDS_WITHIN} s")
        time.sleep(0.05)


def opened_session(test):
    """A session on the page, its first prompt shown."""
    session = BrowserSession(test)
    session.expect(session.shown(PROMPTS[0]))
    return session


def element(element_id):
    return Browser.get().find_element("id", element_id)


def once(test):
    """For a test whose outcome no engine changes: it runs in Chromium."""
    return only_in("chromium", why="the engine changes nothing of it: it runs in Chromium")(test)


def skip_unless(engines, why):
    """For a class of tests that run in these engines only."""
    if Browser.name() not in engines:
        raise unittest.SkipTest(why)


class NarrowWindow:
    """Tests in a window as narrow as a phone's screen, the page laid out
    anew in it; the window as it was after them."""

    @classmethod
    def narrow(cls, width, height=740):
        Browser.get().set_window_size(width, height)
        Browser.open("file://" + os.path.abspath(BrowserSession.page))

    @classmethod
    def widen(cls):
        Browser.get().set_window_size(1200, 900)
        Browser.open("about:blank")


class CheckedBrowserSession(BrowserSession):
    """The page with the program built with Emscripten's run-time checks."""

    def __init__(self, test):
        super().__init__(test, page=checked_page)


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


class BatchTest(unittest.TestCase):
    """Every row of the batch table, handed over whole with the end of
    input after it, one run after another on one page."""

    # One run, in the page: the run-again button's click, the bytes handed
    # over and the end of input after them, then the wait for the end;
    # returns the program's output and the status line.
    ROW_SCRIPT = """
        var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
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

    def run_rows(self, cases=CASES):
        driver = Browser.get()
        with opened_session(self):  # the page, loaded
            pass
        for name, (stdin, answers) in cases.items():
            with self.subTest(name):
                output, status = driver.execute_async_script(
                    self.ROW_SCRIPT, base64.b64encode(stdin).decode())
                self.assertEqual(bytes(output), expected_output(*for_this_library(answers)))
                self.assertEqual(ENDED.fullmatch(status).group(1), "0")

    @once
    def test_batch_table(self):
        self.run_rows()

    @once
    def test_float_table_of_the_readmes(self):
        # The libc++ column that holds for the release's Emscripten.
        cases = {f"{path}: {value}": (f"5\n{value}\nz\n".encode(), ("5", floating, character.encode()))
                 for path in FLOAT_TABLES
                 for value, floating, character in float_table_rows(path, *standard_library())}
        self.run_rows(cases)


def paste(text):
    """A paste into the console's field from the clipboard, as a person
    pastes: the text copied with Ctrl-C from a text area that the test
    adds to the page and takes away, then Ctrl-V in the field. (Firefox
    ignores the clipboardData of a synthetic paste event.)"""
    driver = Browser.get()
    driver.execute_script("""
        var area = document.createElement("textarea");
        area.id = "clipboard-source";
        area.value = arguments[0];
        document.body.appendChild(area);
        area.focus();
        area.select();""", text)
    Browser.keys([("down", "Control"), ("press", "c"), ("up", "Control")])
    driver.execute_script("document.getElementById('clipboard-source').remove();"
                          "document.getElementById('line').focus();")
    Browser.keys([("down", "Control"), ("press", "v"), ("up", "Control")])


def hex_bytes(data):
    """Bytes as the page's data attributes give them: "33 2e"."""
    return " ".join(f"{byte:02x}" for byte in data)


def row_facts(skipped, taken, state, waited, at_once=False):
    """A row of READ_CASES as the page's row gives it in its data
    attributes: skipped, taken, state, waited ("yes", "ready" or "no"; True
    and False for "yes" and "no"), and whether the read returned at once."""
    waited = {True: "yes", False: "no"}.get(waited, waited)
    return [hex_bytes(skipped), hex_bytes(taken), state, waited, "yes" if at_once else None]


def after_failure(state):
    """The row of a read that began on a failed stream: it returned at
    once, taking nothing."""
    return (b"", b"", state, False, True)


# What each of the five reads does, for lines typed one by one (None: the
# end of input, Ctrl-D at the start of a line), as the README tells of
# libc++, the page's library: which read is marked as waiting before the
# first line and after each (None: the program has ended); each row (white
# space skipped, bytes taken, std::cin's state after the read, whether it
# waited for input, whether it returned at once); the bytes handed over
# and never read; and what each formatted read stored, as the sentence
# shows it (a byte that is not printable ASCII in hex).
FAIL = "fail"
FAIL_EOF = "fail eof"
READ_CASES = {
    "the normal run": (
        ["5", "3.14", "x", ""], [1, 2, 3, 5, None],
        [(b"", b"5", "good", True), (b"\n", b"3.14", "good", True),
         (b"\n", b"x", "good", True), (b"", b"\n", "good", False),
         (b"", b"\n", "good", True)], b"",
        ["5", "3.14", "x", "", ""]),
    "three answers on one line": (
        ["7 2.5 q", ""], [1, 5, None],
        [(b"", b"7", "good", True), (b" ", b"2.5", "good", False),
         (b" ", b"q", "good", False), (b"", b"\n", "good", False),
         (b"", b"\n", "good", True)], b"",
        ["7", "2.5", "q", "", ""]),
    "3.5 for the int: the . is left, and the float read takes .5": (
        ["3.5", "x", ""], [1, 3, 5, None],
        [(b"", b"3", "good", True), (b"", b".5", "good", False),
         (b"\n", b"x", "good", True), (b"", b"\n", "good", False),
         (b"", b"\n", "good", True)], b"",
        ["3", "0.5", "x", "", ""]),
    "3,14 for the float: the comma is the character": (
        ["5", "3,14"], [1, 2, None],
        [(b"", b"5", "good", True), (b"\n", b"3", "good", True),
         (b"", b",", "good", False), (b"", b"1", "good", False),
         (b"", b"4", "good", False)], b"\n",
        ["5", "3", ",", "", ""]),
    "abc for the character": (
        ["5", "3.14", "abc"], [1, 2, 3, None],
        [(b"", b"5", "good", True), (b"\n", b"3.14", "good", True),
         (b"\n", b"a", "good", True), (b"", b"b", "good", False),
         (b"", b"c", "good", False)], b"\n",
        ["5", "3.14", "a", "", ""]),
    "a letter for the int: every later read fails at once": (
        ["a"], [1, None],
        [(b"", b"", FAIL, True)] + [after_failure(FAIL)] * 4, b"a\n",
        ["0", "0", "?", "", ""]),
    "an int beyond int's range": (
        ["2147483648"], [1, None],
        [(b"", b"2147483648", FAIL, True)] + [after_failure(FAIL)] * 4, b"\n",
        ["2147483647", "0", "?", "", ""]),
    "a two-byte letter for the char": (
        ["5", "3.14", "\u00e4"], [1, 2, 3, None],
        [(b"", b"5", "good", True), (b"\n", b"3.14", "good", True),
         (b"\n", b"\xc3", "good", True), (b"", b"\xa4", "good", False),
         (b"", b"\n", "good", False)], b"",
        ["5", "3.14", "c3", "", ""]),
    "the end of input at the first prompt": (
        [None], [1, None],
        [(b"", b"", FAIL_EOF, True)] + [after_failure(FAIL_EOF)] * 4, b"",
        ["0", "0", "?", "", ""]),
    "2.5f, a C++ float literal, for the float": (
        ["5", "2.5f"], [1, 2, None],
        [(b"", b"5", "good", True), (b"\n", b"2.5f", FAIL, True)]
        + [after_failure(FAIL)] * 3, b"\n",
        ["5", "0", "?", "", ""]),
}


class TableOfReads:
    """What the tests of the table of reads read of it."""

    def marked(self):
        return Browser.get().execute_script("""
            var rows = document.querySelectorAll("#reads tbody tr"), marked = [];
            rows.forEach(function (row, index) {
                if (row.getAttribute("aria-current") === "step") marked.push(index + 1);
            });
            var code = Array.from(document.querySelectorAll("#source [aria-current=step]"))
                .map(function (element) { return element.id; });
            return [marked, code];""")

    def rows(self):
        return Browser.get().execute_script("""
            return Array.from(document.querySelectorAll("#reads tbody tr")).map(function (row) {
                return [row.dataset.skipped, row.dataset.taken, row.dataset.state,
                        row.dataset.waited, row.dataset.returnedAtOnce, row.dataset.stored];
            });""")

    def session(self):
        return opened_session(self)


class ReadsTableTest(TableOfReads, unittest.TestCase):
    """The table of reads, typed into line by line with real keys: each
    read's row once it has returned, the read marked while it waits, in the
    table and in the code, and what was never read."""

    def test_each_read_as_it_returns(self):
        for name, (lines, marks, rows, unread, stored) in READ_CASES.items():
            with self.subTest(name), opened_session(self) as session:
                for number, line in enumerate([*lines, "end"]):
                    expected = marks[number]
                    if expected is None:
                        wait_until(lambda: ENDED.fullmatch(session.status()), "the end")
                        self.assertEqual(self.marked(), [[], []])
                        break
                    wait_until(lambda: session.status() == WAITING, "a wait")
                    self.assertEqual(self.marked(), [[expected], [f"statement-{expected}"]],
                                     f"before line {number + 1}")
                    # The reads before the one that waits have returned;
                    # what they stored shows with the sentence.
                    for index, row in enumerate(self.rows()[:expected - 1]):
                        self.assertEqual(row[:5], row_facts(*rows[index]), f"read {index + 1}")
                    session.type(b"\x04" if line is None else line.encode() + b"\n")
                self.assertEqual(self.rows(), [row_facts(*row) + [value]
                                               for row, value in zip(rows, stored)])
                self.assertEqual(element("unread").get_attribute("data-bytes"), hex_bytes(unread))

    def test_rows_are_empty_until_their_reads_return(self):
        with self.session() as session:
            wait_until(lambda: session.status() == WAITING, "a wait")
            self.assertEqual(self.rows(), [[None] * 6] * 5)
            session.type(b"5\n")
            wait_until(lambda: session.status() == WAITING and "statement-2" in
                       self.marked()[1], "the float read's wait")
            self.assertEqual(self.rows()[1:], [[None] * 6] * 4)
            self.assertFalse(element("unread").is_displayed())


def row_texts(index):
    """What the row of read `index` (from 1) says, cell by cell."""
    return Browser.get().execute_script(
        "return Array.from(document.querySelectorAll('#reads tbody tr')[arguments[0] - 1]"
        ".querySelectorAll('td')).map(function (td) { return td.textContent; });", index)


class ReadsInWordsTest(TableOfReads, unittest.TestCase):
    """What the table says in words beyond its bytes: a read that returned
    at once, what waited, a stopped read, a UTF-8 letter's bytes; and the
    console's terminal keys that it shows."""

    def test_the_reads_after_a_failed_read_say_that_they_returned_at_once(self):
        with self.session() as session:
            session.type(b"a\n")
            session.assert_ends()
            self.assertEqual([row[4] for row in self.rows()], [None, "yes", "yes", "yes", "yes"])
            self.assertNotIn("palasi heti", " ".join(row_texts(1)))
            for index in range(2, 6):
                self.assertIn("palasi heti, koska syötevirran tila ei ollut kunnossa",
                              row_texts(index)[1], f"read {index}")
            # The page's own text says why, beside the table.
            explained = " ".join(element("explanations").get_property("textContent").split())
            for words in ("failbit", "eofbit", "badbit", "palaa heti ottamatta mitään"):
                self.assertIn(words, explained)

    def test_pasted_lines_were_ready_for_their_reads(self):
        # A terminal hands over one line to each read: the first read
        # waited for the paste, the next two found their lines given.
        with self.session() as session:
            paste("1\n2\n3\n")
            session.expect(session.shown(b"", echo_sentence("1", "2", b"3")))
            session.assert_waiting()
            self.assertEqual([row[3] for row in self.rows()[:4]], ["yes", "ready", "ready", "no"])
            self.assertEqual(row_texts(2)[4], "ei: rivi oli jo annettu")
            session.type(b"\n")
            session.assert_ends()
            self.assertEqual(self.rows()[4][3], "yes")

    def test_tab_is_a_tab_for_the_program_and_esc_tab_leaves_the_line(self):
        with self.session() as session:
            session.type(b"  -0012\n+.5e1\n")
            session.expect(session.shown(PROMPTS[2]))
            Browser.keys([("press", "Tab"), ("type", "!"), ("press", "Enter")])
            session.expect(session.shown(b"", echo_sentence("-12", "5", b"!")))
            self.assertEqual(self.rows()[2][:2], [hex_bytes(b"\n\t"), hex_bytes(b"!")])
            self.assertEqual(Browser.get().execute_script("return document.activeElement.id;"),
                             "line")
            Browser.keys([("press", "Escape"), ("press", "Tab")])
            self.assertNotEqual(
                Browser.get().execute_script("return document.activeElement.id;"), "line")

    def test_ctrl_c_says_which_read_it_stopped(self):
        with self.session() as session:
            session.type(b"5\n")
            session.expect(session.shown(PROMPTS[1]))
            session.assert_waiting()
            self.assertTrue(element("waiting-read").is_displayed())
            session.type(b"\x03")
            wait_until(lambda: session.status() == STOPPED, "the stop")
            self.assertEqual(self.marked(), [[], []])
            self.assertFalse(element("waiting-read").is_displayed())
            self.assertEqual(Browser.get().execute_script(
                "return document.querySelectorAll('#reads tbody tr')[1].dataset.stopped;"), "yes")
            self.assertIn("keskeytettiin", row_texts(2)[5])
            self.assertTrue(element("unread").is_displayed())
            self.assertEqual(element("unread").get_attribute("data-bytes"), "")

    def test_a_line_entered_after_the_end_is_the_next_runs_first_answer(self):
        with self.session() as session:
            session.type(b"a\n")
            session.assert_ends()
            session.type(b"7\n")
            wait_until(lambda: session.status() == WAITING, "a new run")
            self.assertEqual(session.output(), PROMPTS[0] + b"\n" + PROMPTS[1] + b"\n")
            # The line, echoed as the new run reads it.
            self.assertEqual(session._capture(), session.shown(PROMPTS[0], b"7", PROMPTS[1]))
            self.assertEqual(self.rows()[0][:4], row_facts(b"", b"7", "good", "ready")[:4])

    def test_bytes_handed_over_show_in_the_strip_at_once(self):
        with self.session() as session:
            session.type(b"5\x04")
            session.expect(b"5")
            session.assert_waiting()
            wait_until(lambda: Browser.get().execute_script(
                "return document.getElementById('strip').textContent;").startswith("5"),
                "the 5 in the strip")

    def test_a_letters_bytes_are_named_as_the_letter(self):
        with self.session() as session:
            session.type("5\n3.14\n\u00e4\n".encode())
            session.assert_ends()
            self.assertIn("merkin \u00e4 1. tavu", row_texts(3)[1])
            self.assertIn("merkin \u00e4 2. tavu", row_texts(4)[1])


def page_url(fragment=""):
    return "file://" + os.path.abspath(BrowserSession.page) + (f"#{fragment}" if fragment else "")


def run_state():
    """What a run on the page has come to: its status line, the program's
    output, the rows of the table of reads and what was never read."""
    return Browser.get().execute_script("""
        return [document.getElementById("status").textContent, window.kyselyPage.output,
                Array.from(document.querySelectorAll("#reads tbody tr")).map(function (row) {
                    return JSON.stringify(row.dataset); }),
                document.getElementById("unread").dataset.bytes];""")


def wait_for_status(pattern, what):
    wait_until(lambda: re.fullmatch(pattern, run_state()[0]), what)


def typed_by_keys(test, text):
    """A run typed with real keys, each line (or text before a Ctrl-D)
    once the program waits for it; what it came to at its end or at its
    last wait."""
    with opened_session(test) as session:
        parts = re.findall(r"[^\n\x04]*[\n\x04]", text)
        for part in parts:
            wait_for_status(re.escape(WAITING), "a wait")
            session.type(part.encode())
        return settled()


def settled():
    """The run's state once it has ended or waits, and stays so."""
    wait_until(lambda: run_state()[0] == WAITING or ENDED.fullmatch(run_state()[0]),
               "the end or a wait")
    time.sleep(BrowserSession.wait_pause)
    return run_state()


def open_link(fragment):
    """The page opened afresh from a link."""
    Browser.open("about:blank")
    Browser.open(page_url(fragment))


class ExamplesAndLinksTest(unittest.TestCase):
    """The inputs worth trying, on the page as README.fi.md's table gives
    them; links that replay a run; and broken links."""

    def test_every_readme_row_chosen_on_the_page(self):
        # The rows as the documents test reads them.
        rows = [example for example in markdown_examples("README.fi.md",
                                                         DOCUMENTS["README.fi.md"][1])
                if example.waits is not None]
        with opened_session(self):
            shown = Browser.get().execute_script("""
                return Array.from(document.querySelectorAll("#examples button")).map(
                    function (choose) {
                        return Array.from(choose.querySelectorAll("code")).map(
                            function (code) { return code.textContent; }); });""")
        self.assertEqual(shown, [example.typed for example in rows])
        for number, example in enumerate(rows, 1):
            with self.subTest(example.where), opened_session(self) as session:
                Browser.click(f"#examples li:nth-child({number}) button")
                session.seen = 0
                session.expect(session.shown(b"", example.written[0].encode()))
                # What the link of the run says was typed: the example.
                typed = "".join(line + "\n" for line in example.typed) or "\x04"
                self.assertEqual(element("run-link").get_property("value"),
                                 page_url("syote=" + quote(typed, safe="")))
                if example.waits:
                    session.assert_waiting()
                    session.type(b"\n")
                session.assert_ends()

    # Inputs that no README row holds, as a link carries them: a Ctrl-D in
    # the middle of a number, a letter of two bytes, the end of input.
    HELD_OUT = ("12\x0434\n-0.5e1\n\u00e4\n", "5\n\x04", " +7 \n\t1e-3x\n")

    def test_a_link_replays_what_typing_gives(self):
        for text in self.HELD_OUT:
            with self.subTest(text=text):
                by_keys = typed_by_keys(self, text)
                open_link("syote=" + quote(text, safe=""))
                self.assertEqual(settled(), by_keys)

    def test_the_run_link_replays_the_same_run(self):
        by_keys = typed_by_keys(self, "5\n3,14\n")
        link = element("run-link").get_property("value")
        self.assertEqual(link, page_url("syote=5%0A3%2C14%0A"))
        Browser.open("about:blank")
        Browser.open(link)
        self.assertEqual(settled(), by_keys)
        # A Ctrl-C, as the link carries it, stops the replay where it
        # stopped the run.
        open_link("syote=5%0A3.1%03")
        wait_until(lambda: run_state()[0] == STOPPED, "the replayed stop")
        self.assertEqual(Browser.get().execute_script(
            "return document.querySelectorAll('#reads tbody tr')[1].dataset.stopped;"), "yes")
        # What a link types past the program's end is said, not dropped.
        open_link("syote=a%0Ab%0A")
        settled()
        self.assertIn("ohjelma päättyi ennen sitä", element("link-problem").text)
        # The copy button copies it, or leaves it selected to copy by hand.
        Browser.click("#copy-link")
        wait_until(lambda: element("copy-result").text != "", "the copy's result")

    def test_a_broken_link_is_a_line_and_the_program_runs(self):
        for fragment in ("syote=%E0%A4%A", "syote=%C3%28", "avain=1",
                         "syote=" + "x" * 70000):
            with self.subTest(fragment=fragment[:20]):
                open_link(fragment)
                wait_for_status(re.escape(WAITING), "the first prompt's wait")
                problem = element("link-problem")
                self.assertTrue(problem.is_displayed())
                self.assertIn("Linkki on rikki", problem.text)
                self.assertEqual(bytes(run_state()[1]), PROMPTS[0] + b"\n")

    def test_a_link_is_input_never_markup(self):
        text = "<img src=x onerror=window.injected=1>\n"
        open_link("syote=" + quote(text, safe=""))
        settled()
        driver = Browser.get()
        self.assertEqual(driver.execute_script(
            "return [document.querySelectorAll('img').length, typeof window.injected];"),
            [0, "undefined"])
        self.assertIn(text.rstrip(), driver.execute_script(SCREEN_SCRIPT))
        self.assertFalse(element("link-problem").is_displayed())


# Whether any word of the page's own text is broken across lines: a word
# whose range has more than one line box. The console, the code box and
# the byte values may wrap between any two bytes.
BROKEN_WORDS_SCRIPT = """
    var broken = [];
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
        var parent = node.parentElement;
        if (!parent || parent.closest("#console, #source, #strip, .bytes, [hidden], script")) {
            continue;
        }
        var pattern = /\\S+/g, match;
        while ((match = pattern.exec(node.data)) !== null) {
            var range = document.createRange();
            range.setStart(node, match.index);
            range.setEnd(node, match.index + match[0].length);
            var tops = {};
            Array.from(range.getClientRects()).forEach(function (rect) {
                if (rect.width > 0) tops[Math.round(rect.top)] = true;
            });
            if (Object.keys(tops).length > 1) broken.push(match[0]);
        }
    }
    return broken;"""


def contrast(foreground, background):
    """WCAG's contrast ratio of two CSS rgb() colours."""
    def luminance(colour):
        red, green, blue = (int(part) / 255 for part in re.findall(r"\d+", colour)[:3])
        linear = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
                  for c in (red, green, blue)]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    lighter, darker = sorted((luminance(foreground), luminance(background)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


class LegibleTest(unittest.TestCase, NarrowWindow):
    """The page at every width from a phone's to a desktop's: no word
    broken across lines, never wider than its window, the skipped bytes
    readable, and while a read waits its statement in view beside the
    line."""

    # 1280 px at 150 % zoom lays the page out 853 px wide.
    WIDTHS = (360, 768, 853, 1024, 1100)
    RUNS = {"3.5, x": b"3.5\nx\n\n", "a": b"a\n", "120 bytes never read": b"a" + b"x" * 120 + b"\n"}

    def test_no_word_broken_and_nothing_wider_than_the_window(self):
        driver = Browser.get()
        try:
            for width in self.WIDTHS:
                self.narrow(width, 800)
                for name, typed in self.RUNS.items():
                    with self.subTest(width=width, run=name), opened_session(self) as session:
                        session.type(typed)
                        session.assert_ends()
                        self.assertEqual(driver.execute_script(BROKEN_WORDS_SCRIPT), [])
                        self.assertLessEqual(driver.execute_script(
                            "return document.documentElement.scrollWidth;"),
                            driver.execute_script("return window.innerWidth;"))
        finally:
            self.widen()

    def test_skipped_bytes_are_readable(self):
        with opened_session(self) as session:
            session.type(b"5\n3.14\n")
            session.expect(session.shown(PROMPTS[2]))
            colours = Browser.get().execute_script("""
                var skipped = document.querySelector("#strip .skipped");
                var style = getComputedStyle(skipped);
                return [style.color, style.backgroundColor, style.opacity];""")
            self.assertEqual(colours[2], "1")
            self.assertGreaterEqual(contrast(colours[0], colours[1]), 3.0, colours)

    def test_the_waiting_statement_and_the_line_are_in_view(self):
        driver = Browser.get()
        in_view = """
            var box = document.getElementById(arguments[0]).getBoundingClientRect();
            return box.top >= 0 && box.bottom <= window.innerHeight && box.height > 0;"""
        try:
            for width, height in ((1100, 800), (360, 740)):
                self.narrow(width, height)
                with self.subTest(width=width), opened_session(self) as session:
                    session.type(b"5\n")
                    session.expect(session.shown(PROMPTS[1]))
                    session.assert_waiting()
                    driver.execute_script("document.getElementById('line').scrollIntoView("
                                          "{block: 'nearest'});")
                    self.assertIn("float_answer", element("waiting-read").text)
                    for element_id in ("line", "waiting-read") + (
                            ("statement-2",) if width > 1000 else ()):
                        self.assertTrue(driver.execute_script(in_view, element_id), element_id)
        finally:
            self.widen()


# Where the policy test tries to load from: this machine's discard port,
# which nothing answers, if the policy let a request through.
BLOCKED_TRIES = "http://127.0.0.1:9/"


class WebPageTest(unittest.TestCase):

    def session(self):
        return opened_session(self)

    @once
    def test_package_holds_what_the_readme_says(self):
        # The page, its program and the documents, as README.md's Get it
        # table lists them.
        self.assertEqual(os.path.basename(package), NAME + ".zip")
        listed = listed_files(NAME + ".zip", VERSION)
        self.assertEqual(package_files(package), sorted(listed))
        for page_file in ("index.html", "kysely.js", "page.js", "page.css"):
            self.assertIn(f"{NAME}/{page_file}", listed)

    def test_a_two_byte_letter_is_two_bytes_and_its_first_shows_as_u_fffd(self):
        with self.session() as session:
            session.type("5\n3.14\n\u00e4\n".encode())
            # The first byte is the answer; the console shows it as a UTF-8
            # terminal does, as U+FFFD.
            session.expect(session.shown(b"", echo_sentence("5", "3.14", b"\xc3")))
            self.assertIn("merkki  \ufffd\n".encode(), session.screen)
            # The second and Enter end the closing pause.
            session.assert_ends()
            self.assertEqual(session.output(), expected_output("5", "3.14", b"\xc3"))

    def test_nothing_reaches_the_program_before_enter_and_backspace_edits(self):
        with self.session() as session:
            session.type(b"45")
            session.assert_waiting()  # the program has nothing yet
            self.assertEqual(session.line(), "45")
            self.assertEqual(session.output(), PROMPTS[0] + b"\n")
            session.type(b"\x7f\x7f7\n")  # Backspace twice
            session.expect(session.shown(b"7", PROMPTS[1]))  # Enter echoes the line
            session.type(b"1\nx\n\n")
            session.assert_ends()
            self.assertEqual(session.output(), expected_output("7", "1", b"x"))

    def test_lines_typed_ahead_wait_for_their_reads(self):
        with self.session() as session:
            # Typed before the program has written the second prompt.
            session.type(b"5\n3.14\nx\n")
            session.expect(session.shown(b"", echo_sentence("5", "3.14", b"x")))
            session.assert_waiting()
            session.type(b"\n")
            session.assert_ends()

    def test_pasted_lines_are_entered_lines_and_the_last_part_stays(self):
        with self.session() as session:
            paste("7\r\n2.5\nq")
            session.expect(session.shown(b"7", PROMPTS[1], b"2.5", PROMPTS[2]))
            session.assert_waiting()
            self.assertEqual(session.line(), "q")
            paste("\n")
            session.expect(session.shown(b"q", b"", echo_sentence("7", "2.5", b"q")))
            session.assert_waiting()
            session.type(b"\n")
            session.assert_ends()

    def test_a_very_long_pasted_line_does_not_hang_the_page(self):
        with self.session() as session:
            paste("9" * 1_000_000 + "\n")
            session.assert_ends()
            self.assertEqual(session.output(), expected_output("2147483647", "0", b"?"))

    def test_ctrl_d_in_a_line_hands_it_over_and_at_its_start_ends_the_input(self):
        with self.session() as session:
            session.type(b"5\x04")
            # The int read has the 5 and waits for what follows it; the 5
            # stays where it was typed, as on a terminal.
            session.expect(b"5")
            session.assert_waiting()
            self.assertEqual(session.line(), "")
            # The end of input: the 5 is the int, and every later read fails.
            session.type(b"\x04")
            session.assert_ends()
            self.assertEqual(session.output(), expected_output("5", "0", b"?"))

    def test_ctrl_c_stops_the_run_and_a_line_runs_it_again(self):
        with self.session() as session:
            session.type(b"5\x03")
            wait_until(lambda: session.status() == STOPPED, "the stop")
            session.expect(b"5^C\n")
            # Enter alone keeps the stopped run to look at.
            session.type(b"\n")
            time.sleep(BrowserSession.wait_pause)
            self.assertEqual(session.status(), STOPPED)
            self.assertTrue(session._capture().endswith(b"5^C\n"))
            session.type(b"7\n")
            wait_until(lambda: session.status() == WAITING, "a new run")
            self.assertEqual(session.output(), PROMPTS[0] + b"\n" + PROMPTS[1] + b"\n")
            self.assertEqual(element("run-link").get_property("value"), page_url("syote=7%0A"))

    def test_ctrl_c_copies_selected_text_instead(self):
        driver = Browser.get()
        with self.session() as session:
            session.type(b"12")
            driver.execute_script("document.getElementById('line').select();")
            session.type(b"\x03")
            session.assert_waiting()
            self.assertEqual(session.line(), "12")

    def test_buttons_end_the_input_and_stop_the_run(self):
        with self.session() as session:
            self.assertFalse(element("run-again").is_displayed())
            element("end-input").click()
            session.expect(session.shown(PROMPTS[1], PROMPTS[2], b"", echo_sentence("0", "0", b"?")))
            session.assert_ends()
            self.assertFalse(element("end-input").is_displayed())
            self.assertFalse(element("stop").is_displayed())
        with self.session() as session:
            session.type(b"5")
            element("end-input").click()  # with text: that text, no "\n"
            session.expect(b"5")
            session.assert_waiting()
            element("stop").click()
            wait_until(lambda: session.status() == STOPPED, "the stop")
            self.assertEqual(session.output(), PROMPTS[0] + b"\n")
            self.assertTrue(element("run-again").is_displayed())

    def test_run_again_after_the_end(self):
        with self.session() as session:
            session.type(b"a\n")
            session.assert_ends()
            again = element("run-again")
            self.assertTrue(again.is_displayed())
            again.click()
            wait_until(lambda: session.status() == WAITING, "a new run")
            self.assertEqual(session.output(), PROMPTS[0] + b"\n")
            self.assertFalse(again.is_displayed())

    def test_shows_the_code_that_runs(self):
        with self.session():
            shown = element("source").get_property("textContent")
            with open(os.path.join(SOURCE_DIR, "src", "main.cpp")) as file:
                self.assertEqual(shown, file.read())

    def test_content_security_policy_holds(self):
        # What the policy forbids, tried: an inline script, and an image
        # and a fetch from this machine's loopback (never further), each
        # blocked before it is asked for.
        with self.session() as session:
            session.type(b"5\n")
            session.expect(session.shown(PROMPTS[1]))
            self.assertEqual(Browser.problems(), [])
            # Everything the page loaded came from its own folder.
            loaded = Browser.get().execute_script(
                "return performance.getEntriesByType('resource').map(function (entry) {"
                " return entry.name; });")
            self.assertEqual([url for url in loaded if not url.startswith("file:")], [])
            blocked = Browser.get().execute_async_script("""
                var done = arguments[arguments.length - 1], blocked = [];
                document.addEventListener("securitypolicyviolation", function (event) {
                    blocked.push(event.blockedURI);
                });
                window.inlineScriptRan = false;
                var script = document.createElement("script");
                script.textContent = "window.inlineScriptRan = true;";
                document.body.appendChild(script);
                new Image().src = arguments[0] + "image.png";
                fetch(arguments[0] + "data").catch(function () {}).then(function () {
                    setTimeout(function () { done([blocked, window.inlineScriptRan]); }, 200);
                });""", BLOCKED_TRIES)
            self.assertEqual(blocked[1], False)
            self.assertEqual(sorted(blocked[0]), [BLOCKED_TRIES + "data",
                                                  BLOCKED_TRIES + "image.png", "inline"])
            # They were the page's only problems, which are now known.
            self.assertEqual(len(Browser.problems()), 3, Browser.problems())
            Browser.get().execute_script("window.pageProblems.length = 0;")
            # And the page went on as before.
            session.type(b"3.14\nx\n\n")
            session.assert_ends()
            self.assertEqual(session.output(), expected_output("5", "3.14", b"x"))

    def test_no_error_in_the_page(self):
        with self.session() as session:
            session.type(b"5\n3.14\nx\n\n")
            session.assert_ends()
            self.assertEqual(Browser.problems(), [])

    @only_in("chromium")
    def test_zz_no_request_left_the_page(self):
        # Named to run last, after every page the other tests opened.
        with self.session() as session:
            session.type(b"5\n3.14\nx\n\n")
            session.assert_ends()
        # Chromium logs the policy test's tries, which it blocked.
        outside = [url for url in Browser.requests()
                   if not url.startswith(("file:", "data:", "chrome:", "about:", BLOCKED_TRIES))]
        self.assertEqual(outside, [])
        # Nothing else was blocked: the policy test's tries were its own
        # inline script and its requests.
        self.assertEqual([message for message in Browser.console()
                          if "Content Security Policy" in message and BLOCKED_TRIES not in message
                          and "inline script" not in message], [])

    @once
    def test_second_build_elsewhere_makes_the_same_zip(self):
        # Emscripten keeps its libraries in a cache of its own, which
        # another user reads and does not lock.
        with second_build(self, os.environ["DIALOGUE_PRESET"],
                          {"EM_FROZEN_CACHE": "1"}) as (cpack_config, settings, packages):
            again = make_package(cpack_config, packages, "ZIP", **settings)
            assert_same_release(self, package, again)


class NarrowScreenTest(unittest.TestCase, NarrowWindow):
    """The page in a window 360 px wide, in every engine."""

    WIDTH = 360

    @classmethod
    def setUpClass(cls):
        cls.narrow(cls.WIDTH)

    @classmethod
    def tearDownClass(cls):
        cls.widen()

    def test_scrolls_nothing_sideways(self):
        driver = Browser.get()
        with opened_session(self) as session:
            # A long line wraps, as on a terminal.
            paste("1" * 300 + "\n")
            session.expect(session.shown(PROMPTS[1], PROMPTS[2]))
            self.assertEqual(driver.execute_script("return window.innerWidth;"), self.WIDTH)
            self.assertLessEqual(
                driver.execute_script("return document.documentElement.scrollWidth;"),
                self.WIDTH)
            for element_id in ("transcript", "line", "source"):
                size = driver.execute_script(
                    "return parseFloat(getComputedStyle(document.getElementById(arguments[0]))"
                    ".fontSize);", element_id)
                self.assertGreaterEqual(size, 14, element_id)
            # The code scrolls in its own box.
            self.assertEqual(driver.execute_script(
                "return getComputedStyle(document.getElementById('source')).overflowX;"), "auto")


# axe-core's rules for WCAG 2.0, 2.1 and 2.2 at levels A and AA, and its
# best practices, with the rule on the size of what is tapped, which is off
# by default.
AXE_SCRIPT = """
    var done = arguments[arguments.length - 1];
    axe.run(document, {
        // The style sheets as the page has them: fetched again, they would
        // be requests that the page's policy blocks.
        preload: false,
        runOnly: {type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa",
                                        "best-practice"]},
        rules: {"target-size": {enabled: true}},
    }).then(function (results) {
        done(results.violations.map(function (violation) {
            return violation.id + " (" + violation.impact + "): " + violation.nodes.map(
                function (node) { return node.target.join(" "); }).join(", ");
        }));
    }, function (error) { done(["axe-core failed: " + error]); });"""


class AccessibilityTest(unittest.TestCase, NarrowWindow):
    """axe-core's audit finds nothing, in a wide window and in a phone's,
    at the first prompt, while a read waits in the middle of a run, and
    after the end of runs that end in both ways."""

    def audit(self, state):
        driver = Browser.get()
        if not driver.execute_script("return typeof axe !== 'undefined';"):
            with open(os.environ["DIALOGUE_AXE"]) as file:
                driver.execute_script(file.read() + "\nreturn null;")
        with self.subTest(state):
            self.assertEqual(driver.execute_async_script(AXE_SCRIPT), [])

    def test_no_violation(self):
        for width in (1100, 360):
            self.narrow(width, 800)
            try:
                with opened_session(self) as session:
                    self.audit(f"{width} px: the first prompt")
                    session.type(b"5\n")
                    session.expect(session.shown(PROMPTS[1]))
                    session.assert_waiting()
                    self.audit(f"{width} px: the float read waits")
                with opened_session(self) as session:
                    session.type(b"3.5\nx\n\n")
                    session.assert_ends()
                    self.audit(f"{width} px: after 3.5, x")
                with opened_session(self) as session:
                    session.type(b"a\n")
                    session.assert_ends()
                    self.audit(f"{width} px: after a")
            finally:
                self.widen()


class PhoneTest(unittest.TestCase):
    """The page on a phone: a 360 px wide screen, touch, and an on-screen
    keyboard, which commits text without key events; and what a screen
    reader is given."""

    WIDTH = 360

    @classmethod
    def setUpClass(cls):
        skip_unless(["chromium"], "the phone is emulated through Chromium's DevTools protocol")
        driver = Browser.get()
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": cls.WIDTH, "height": 740, "deviceScaleFactor": 2, "mobile": True})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                               {"enabled": True, "maxTouchPoints": 5})
        driver.get("file://" + os.path.abspath(BrowserSession.page))  # laid out anew

    @classmethod
    def tearDownClass(cls):
        driver = Browser.get()
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        driver.get("about:blank")

    def session(self):
        return opened_session(self)

    def enter(self):
        """Enter, as an on-screen keyboard sends it: a key."""
        for kind in ("rawKeyDown", "char", "keyUp"):
            Browser.get().execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13,
                **({"text": "\r"} if kind == "char" else {})})

    def test_text_committed_by_an_on_screen_keyboard(self):
        with self.session() as session:
            for answer, prompt in (("5", PROMPTS[1]), ("3.14", PROMPTS[2])):
                session.insert_text(answer)
                session.assert_waiting()  # nothing before Enter
                self.assertEqual(session.line(), answer)
                self.enter()
                session.expect(session.shown(answer.encode(), prompt))
            session.insert_text("x")
            self.enter()
            session.expect(session.shown(b"x", b"", echo_sentence("5", "3.14", b"x")))
            session.assert_waiting()
            self.enter()
            session.assert_ends()
            self.assertEqual(session.output(), expected_output("5", "3.14", b"x"))

    def test_text_composed_by_an_input_method(self):
        driver = Browser.get()
        with self.session() as session:
            session.type(b"5\n3.14\n")
            session.expect(session.shown(PROMPTS[2]))
            # A composition not yet committed: nothing is handed over.
            driver.execute_cdp_cmd("Input.imeSetComposition", {
                "text": "a", "selectionStart": 1, "selectionEnd": 1})
            session.assert_waiting()
            driver.execute_cdp_cmd("Input.imeSetComposition", {
                "text": "\u00e4", "selectionStart": 1, "selectionEnd": 1})
            session.insert_text("\u00e4")  # the commit
            self.assertEqual(session.line(), "\u00e4")
            self.enter()
            session.assert_ends()  # the second byte and Enter end the pause
            self.assertEqual(session.output(), expected_output("5", "3.14", b"\xc3"))

    def test_a_tap_on_the_console_focuses_the_line(self):
        driver = Browser.get()
        with self.session():
            # With the focus elsewhere and the page scrolled away: the line
            # has the focus and is in view.
            driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0);")
            box = driver.execute_script(
                "var r = document.getElementById('transcript').getBoundingClientRect();"
                "return [r.left + 10, r.top + 5];")
            driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": "touchStart", "touchPoints": [{"x": box[0], "y": box[1]}]})
            driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": "touchEnd", "touchPoints": []})
            wait_until(lambda: driver.execute_script(
                "return document.activeElement.id;") == "line", "the focus in the line")
            self.assertTrue(driver.execute_script(
                "var r = document.getElementById('line').getBoundingClientRect();"
                "return r.top >= 0 && r.bottom <= window.innerHeight;"))

    def test_what_a_screen_reader_is_given(self):
        driver = Browser.get()
        with self.session():
            nodes = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
            named = {(node.get("role", {}).get("value"), node.get("name", {}).get("value"))
                     for node in nodes if not node.get("ignored")}
            for role, name in (("log", "Ohjelman tuloste ja annetut rivit"),
                               ("status", None),
                               ("textbox", "Syöterivi: kirjoita vastaus ja paina Enter"),
                               ("button", "Päätä syöte (Ctrl-D)"),
                               ("button", "Keskeytä (Ctrl-C)")):
                with self.subTest(role=role, name=name):
                    self.assertTrue(any(r == role and (name is None or n == name)
                                        for r, n in named), sorted(map(str, named)))
            # The log holds the program's prompt as it is written.
            self.assertIn(PROMPTS[0].decode(),
                          element("transcript").get_property("textContent"))
            # The keyboard reaches the buttons from the line.
            from selenium.webdriver.common.action_chains import ActionChains
            from selenium.webdriver.common.keys import Keys
            # Tab types a tab in the line; Esc and then Tab leaves it.
            ActionChains(driver).send_keys(Keys.ESCAPE).perform()
            reached = []
            for _ in range(2):
                ActionChains(driver).send_keys(Keys.TAB).perform()
                reached.append(driver.execute_script("return document.activeElement.id;"))
            self.assertEqual(reached, ["end-input", "stop"])


if __name__ == "__main__":
    run_tests()
