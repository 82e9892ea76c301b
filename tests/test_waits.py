"""When the program waits for input and when it goes on without waiting.

Run with DIALOGUE_TRANSPORT=terminal, standard input and output are a
pseudo-terminal with echo on, as a person uses the program; with
DIALOGUE_TRANSPORT=pipe they are pipes, where text reaches the reader only
when the program flushes it.
"""

import os
import unittest

from dialogue import NEWLINE, PROMPTS, Session, echo_sentence

TERMINAL = os.environ.get("DIALOGUE_TRANSPORT", "terminal") == "terminal"
# What pressing Enter sends, and what a terminal shows for a line end.
ENTER = b"\r" if TERMINAL else b"\n"
SHOWN_NEWLINE = b"\r\n" if TERMINAL else NEWLINE


def typed(text):
    """What the user types for text, newlines being Enter."""
    return text.replace(b"\n", ENTER)


def shown(*lines):
    """The program's lines as they appear, each with its line end."""
    return b"".join(text + SHOWN_NEWLINE for text in lines)


class WaitsTest(unittest.TestCase):

    def start(self):
        session = Session(self, TERMINAL)
        session.expect(shown(PROMPTS[0]))
        return session

    def test_waits_at_each_prompt_and_at_the_closing_pause(self):
        session = self.start()
        for prompt, answer in zip(PROMPTS[1:], (b"5\n", b"3.14\n")):
            session.assert_waiting()
            session.type(typed(answer))
            session.expect(shown(prompt))
        session.assert_waiting()
        session.type(typed(b"x\n"))
        session.expect(shown(echo_sentence("5", "3.14", b"x")))
        session.assert_waiting()
        session.type(ENTER)
        session.assert_ends()

    @unittest.skipUnless(TERMINAL, "the screen shows typed text only on a terminal")
    def test_screen_of_a_normal_run(self):
        session = self.start()
        for answer, next_text in ((b"5", PROMPTS[1]), (b"3.14", PROMPTS[2]),
                                  (b"x", echo_sentence("5", "3.14", b"x"))):
            session.type(answer + ENTER)
            session.expect(shown(next_text))
        session.type(ENTER)
        session.assert_ends()
        # The typed answers are the terminal's echo, not the program's output.
        self.assertEqual(session.screen, b"".join(part + b"\r\n" for part in (
            PROMPTS[0], b"5", PROMPTS[1], b"3.14", PROMPTS[2], b"x",
            b"", b"Luvut olivat 5 ja 3.14, annettu merkki  x", b"")))

    def test_answers_on_one_line_need_no_more_waiting(self):
        session = self.start()
        session.type(typed(b"7 2.5 q\n"))
        # Prompts two and three follow each other with no input between them.
        session.expect(shown(PROMPTS[1], PROMPTS[2], b"", echo_sentence("7", "2.5", b"q")))
        session.assert_waiting()
        session.type(ENTER)
        session.assert_ends()

    def test_a_float_on_the_int_prompt_leaves_the_fraction(self):
        session = self.start()
        session.type(typed(b"3.5\n"))
        session.expect(shown(PROMPTS[1], PROMPTS[2]))
        session.assert_waiting()
        session.type(typed(b"x\n"))
        session.expect(shown(echo_sentence("3", "0.5", b"x")))
        session.assert_waiting()
        session.type(ENTER)
        session.assert_ends()

    def test_leftover_input_ends_the_closing_pause(self):
        for name, answers, sentence in (
                ("comma in the float", (b"5\n", b"3,14\n"), ("5", "3", b",")),
                ("abc for the character", (b"5\n", b"3.14\n", b"abc\n"), ("5", "3.14", b"a"))):
            with self.subTest(name):
                session = self.start()
                for answer in answers:
                    session.type(typed(answer))
                session.expect(shown(echo_sentence(*sentence)))
                session.assert_ends()

    def test_a_failed_read_ends_the_run_without_waiting(self):
        for name, answers, sentence in (
                ("letter for the int", (b"a\n",), ("0", "0", b"?")),
                ("int out of range", (b"2147483648\n",), ("2147483647", "0", b"?")),
                ("letters for the float", (b"5\n", b"abc\n"), ("5", "0", b"?"))):
            with self.subTest(name):
                session = self.start()
                for answer in answers:
                    session.type(typed(answer))
                session.expect(shown(PROMPTS[2], b"", echo_sentence(*sentence)))
                session.assert_ends()

    def test_end_of_input_ends_the_run_without_waiting(self):
        for name, answers, waiting_after, then in (
                ("at the first prompt", b"", b"", shown(echo_sentence("0", "0", b"?"))),
                ("at the third prompt", b"5\n3.14\n", shown(PROMPTS[2]),
                 shown(echo_sentence("5", "3.14", b"?"))),
                ("at the closing pause", b"5\n3.14\nx\n",
                 shown(echo_sentence("5", "3.14", b"x")), b"")):
            with self.subTest(name):
                session = self.start()
                session.type(typed(answers))
                session.expect(waiting_after)
                session.assert_waiting()
                session.end_input()
                session.expect(then)
                session.assert_ends()


if __name__ == "__main__":
    unittest.main()
