"""The page's table of reads, in every engine: for inputs typed line by
line with real keys, each read's row once it has returned (what it
skipped and took, std::cin's state, whether it waited, whether it
returned at once, what it stored), the read marked while it waits, in the
table and in the code, and what was never read; and what the table says
in words beyond its bytes. The reads, their names and their statements'
ids are the program's list of reads (page.py's reads()), as the page's
build found them in src/main.cpp.

Run with the others by test_web_page.py, or alone with its environment.
"""

import re
import unittest

from browser import AGAIN, ENDED, STOPPED, WAITING, Browser
from page import (element, libraries, once, opened_session, paste, read_count, read_name, reads,
                  statement_id, unpack, wait_until)
from program import PROMPTS, echo_sentence, for_library, run_tests


def setUpModule():
    unpack()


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


# The mark of the last read, the closing pause's, which waits for the
# final Enter: its number is the program list's count of reads.
LAST = "the last read"

# What each of the five reads does, for lines typed one by one (None: the
# end of input, Ctrl-D at the start of a line), as the README tells of the
# page's libraries (a case where they differ says what each does): which
# read is marked as waiting before the first line and after each (LAST: the last read; None: the program has
# ended); each row (white space skipped, bytes taken, std::cin's state
# after the read, whether it waited for input, whether it returned at
# once); the bytes handed over and never read; and what each formatted
# read stored, as the sentence shows it (a byte that is not printable
# ASCII in hex).
FAIL = "fail"
FAIL_EOF = "fail eof"
READ_CASES = {
    "the normal run": (
        ["5", "3.14", "x", ""], [1, 2, 3, LAST, None],
        [(b"", b"5", "good", True), (b"\n", b"3.14", "good", True),
         (b"\n", b"x", "good", True), (b"", b"\n", "good", False),
         (b"", b"\n", "good", True)], b"",
        ["5", "3.14", "x", "", ""]),
    "three answers on one line": (
        ["7 2.5 q", ""], [1, LAST, None],
        [(b"", b"7", "good", True), (b" ", b"2.5", "good", False),
         (b" ", b"q", "good", False), (b"", b"\n", "good", False),
         (b"", b"\n", "good", True)], b"",
        ["7", "2.5", "q", "", ""]),
    "3.5 for the int: the . is left, and the float read takes .5": (
        ["3.5", "x", ""], [1, 3, LAST, None],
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
    # libstdc++ takes what makes a number and leaves the f for the
    # character; libc++ takes every byte that may belong to a float, and
    # then finds no number in them.
    "2.5f, a C++ float literal, for the float": {
        "libstdc++": (
            ["5", "2.5f", ""], [1, 2, LAST, None],
            [(b"", b"5", "good", True), (b"\n", b"2.5", "good", True),
             (b"", b"f", "good", False), (b"", b"\n", "good", False),
             (b"", b"\n", "good", True)], b"",
            ["5", "2.5", "f", "", ""]),
        "libc++": (
            ["5", "2.5f"], [1, 2, None],
            [(b"", b"5", "good", True), (b"\n", b"2.5f", FAIL, True)]
            + [after_failure(FAIL)] * 3, b"\n",
            ["5", "0", "?", "", ""])},
}


class TableOfReads:
    """What the tests of the table of reads read of it."""

    @staticmethod
    def type_at_waits(session, parts):
        """Each part typed once the program waits for it, then the run to
        its end."""
        for part in parts:
            wait_until(lambda: session.status() == WAITING, "a wait")
            session.type(part)
        session.assert_ends()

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
    table and in the code, and what was never read; and each row named by
    its read's statement, as the program's list has it."""

    def test_each_row_is_named_by_its_statement(self):
        with self.session():
            headers, statements = Browser.get().execute_script("""
                return [Array.from(document.querySelectorAll("#reads tbody tr th code")).map(
                            function (code) { return code.textContent; }),
                        Array.from(document.querySelectorAll("#source [id^=statement-]")).map(
                            function (statement) {
                                return [statement.id, statement.textContent]; })];""")
        numbers = range(1, read_count() + 1)
        self.assertEqual(headers, [read_name(number) for number in numbers])
        # The statement as the source spells it, its white space as the
        # list's, one space.
        self.assertEqual([[statement, " ".join(text.split())] for statement, text in statements],
                         [[statement_id(number), read["read"]]
                          for number, read in zip(numbers, reads())])

    def test_each_read_as_it_returns(self):
        self.check_read_cases(*libraries()[0])

    @once
    def test_each_read_as_it_returns_with_the_other_library(self):
        # As a link chooses it; the reads are the library's, whatever the
        # engine.
        self.check_read_cases(*libraries()[1], chosen=True)

    def check_read_cases(self, library, version, chosen=False):
        for name, case in READ_CASES.items():
            lines, marks, rows, unread, stored = for_library(case, library, version)
            with self.subTest(name, library=library), \
                    opened_session(self, library if chosen else None) as session:
                for number, line in enumerate([*lines, "end"]):
                    expected = read_count() if marks[number] == LAST else marks[number]
                    if expected is None:
                        wait_until(lambda: ENDED.fullmatch(session.status()), "the end")
                        self.assertEqual(self.marked(), [[], []])
                        break
                    wait_until(lambda: session.status() == WAITING, "a wait")
                    self.assertEqual(self.marked(), [[expected], [statement_id(expected)]],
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
            self.assertEqual(self.rows(), [[None] * 6] * read_count())
            session.type(b"5\n")
            wait_until(lambda: session.status() == WAITING and statement_id(2) in
                       self.marked()[1], "the float read's wait")
            self.assertEqual(self.rows()[1:], [[None] * 6] * (read_count() - 1))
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

    # Typed, each part once the program waits: the first read's state, and
    # then every later read returns at once. After 5 and the end of input
    # the stream holds eofbit alone: it is not good, yet not in its fail
    # state, so the words say that the state was not good, never
    # "virhetila", and which bits were set before each read: the float
    # read's sentry sets failbit too.
    RETURNED_AT_ONCE = {
        "a letter for the int": ([b"a\n"], "fail", ["failbit"] * 4),
        "5 and the end of input": ([b"5\x04", b"\x04"], "eof",
                                   ["eofbit"] + ["failbit eofbit"] * 3),
        "Ctrl-D at the first prompt": ([b"\x04"], "fail eof", ["failbit eofbit"] * 4),
    }

    def test_the_reads_after_a_stream_that_is_not_good_say_that_they_returned_at_once(self):
        for name, (parts, state, bits) in self.RETURNED_AT_ONCE.items():
            with self.subTest(name), self.session() as session:
                self.type_at_waits(session, parts)
                self.assertEqual(self.rows()[0][2], state)
                self.assertEqual([row[4] for row in self.rows()],
                                 [None] + ["yes"] * (read_count() - 1))
                self.assertNotIn("palasi heti", " ".join(row_texts(1)))
                for index in range(2, read_count() + 1):
                    said = row_texts(index)[1]
                    self.assertIn(f"palasi heti, koska tila ei ollut good ({bits[index - 2]})",
                                  said, f"read {index}")
                    # The fail state is failbit, which eofbit alone is not.
                    self.assertNotIn("virhetila", said, f"read {index}")
        # The page's own text says why, beside the table.
        explained = " ".join(element("explanations").get_property("textContent").split())
        for words in ("failbit", "eofbit", "badbit", "palaa heti ottamatta mitään"):
            self.assertIn(words, explained)

    # Typed, each part once the program waits, and the reads whose
    # variable kept its starting value because the input ended while they
    # skipped white space. A letter for the int is a failed conversion,
    # which stores 0: no such note.
    ENDED_BEFORE_THE_ANSWER = {
        "Ctrl-D at the first prompt": ([b"\x04"], {1}),
        "5, 3.14 and Ctrl-D": ([b"5\n", b"3.14\n", b"\x04"], {3}),
        "a letter for the int": ([b"a\n"], set()),
    }

    def test_a_read_that_met_the_end_of_input_before_its_answer_stored_nothing(self):
        note = "(alkuarvo: syöte loppui ennen vastausta, eikä lukeminen tallentanut mitään)"
        for name, (parts, noted) in self.ENDED_BEFORE_THE_ANSWER.items():
            with self.subTest(name), self.session() as session:
                self.type_at_waits(session, parts)
                self.assertEqual({index for index in range(1, read_count() + 1)
                                  if note in row_texts(index)[3]}, noted)
        explained = " ".join(element("explanations").get_property("textContent").split())
        self.assertIn("Jos lukeminen palasi heti tai syöte loppui ennen vastausta, lukeminen "
                      "ei tallentanut mitään: sarakkeessa on muuttujan alkuarvo.", explained)

    def test_the_opening_paragraph_tells_of_the_closing_reads_of_an_ordinary_run(self):
        # What the paragraph above the console says of the two get() calls
        # holds for an ordinary run, not for 5 and 3,14, whose first get()
        # takes the 1 and whose second takes the 4 at once: the paragraph
        # says of which run it tells.
        claim = ("ensimmäinen kutsu ottaa viimeisen vastauksen rivinvaihdon, ja toinen jää "
                 "odottamaan")
        for lines, holds in ((["5", "3.14", "x", ""], True), (["5", "3,14"], False)):
            with self.subTest(lines=lines), self.session() as session:
                self.type_at_waits(session, [line.encode() + b"\n" for line in lines])
                first, second = self.rows()[read_count() - 2:]
                self.assertEqual(first[1] == hex_bytes(b"\n") and second[3] == "yes", holds)
        intro = " ".join(element("intro").text.split())
        said = [sentence for sentence in re.split(r"(?<=\.) ", intro) if claim in sentence]
        self.assertEqual(len(said), 1, intro)
        self.assertTrue(said[0].startswith("Tavallisessa ajossa "), said[0])

    def test_pasted_lines_were_ready_for_their_reads(self):
        # A terminal hands over one line to each read: the first read
        # waited for the paste, the next two found their lines given; the
        # last read waits for the final Enter.
        last = read_count()
        with self.session() as session:
            paste("1\n2\n3\n")
            session.expect(session.shown(b"", echo_sentence("1", "2", b"3")))
            session.assert_waiting()
            self.assertEqual([row[3] for row in self.rows()[:last - 1]],
                             ["yes", "ready", "ready", "no"])
            self.assertEqual(row_texts(2)[4], "ei (rivi oli jo annettu)")
            session.type(b"\n")
            session.assert_ends()
            self.assertEqual(self.rows()[last - 1][3], "yes")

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
            # Above the line, how to run again.
            self.assertEqual(element("waiting-read").text, AGAIN)
            self.assertEqual(Browser.get().execute_script(
                "return document.querySelectorAll('#reads tbody tr')[1].dataset.stopped;"), "yes")
            self.assertIn("keskeytettiin", row_texts(2)[5])
            # The first read took 5, but what it stored is known from the
            # sentence only, which the stopped run never wrote.
            self.assertEqual(self.rows()[0][1], hex_bytes(b"5"))
            for index in (1, 2):
                self.assertIn("ei tiedossa", row_texts(index)[3], f"read {index}")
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


if __name__ == "__main__":
    run_tests()
