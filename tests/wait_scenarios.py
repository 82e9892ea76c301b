"""When the program waits for input and when it goes on without waiting:
one table of scenarios, and the tests that run it, for every way the
program is run. A scenario is steps on a session (session.py), so that
the same table runs through pipes, on a terminal, on wine's console
(test_waits.py) and on the page in a browser (test_page_waits.py).
Nothing here reads the environment.
"""

from program import PROMPTS, echo_sentence


# The steps of a scenario, each done on a session.
def types(text):
    return lambda session: session.type(text)


def shows(*lines):
    return lambda session: session.expect(session.shown(*lines))


def WAITS(session):
    session.assert_waiting()


def ENDS(session):
    session.assert_ends()


def END_OF_INPUT(session):
    session.end_input()


def either(bytes_steps, code_page_steps):
    """Steps that depend on how typed text becomes bytes: as the terminal
    sends it, or converted to the console's 8-bit code page."""
    def step(session):
        for each in code_page_steps if session.eight_bit_code_page else bytes_steps:
            each(session)
    return step


def sentence(integer, floating, character):
    """The empty line and the echo sentence, shown."""
    return shows(b"", echo_sentence(integer, floating, character))


# Each scenario starts once the first prompt is on the screen, before
# anything is typed; b"\n" in typed text is Enter. An answer is typed once
# its prompt is shown: a terminal echoes typed-ahead lines at once, wine's
# console only when the program reads them.
SCENARIOS = {
    "waits at each prompt and at the closing pause": (
        WAITS, types(b"5\n"), shows(PROMPTS[1]),
        WAITS, types(b"3.14\n"), shows(PROMPTS[2]),
        WAITS, types(b"x\n"), sentence("5", "3.14", b"x"),
        WAITS, types(b"\n"), ENDS),
    "answers on one line need no more waiting": (
        types(b"7 2.5 q\n"), shows(PROMPTS[1], PROMPTS[2]), sentence("7", "2.5", b"q"),
        WAITS, types(b"\n"), ENDS),
    "3.5 for the int: the float read takes .5 at once": (
        types(b"3.5\n"), shows(PROMPTS[1], PROMPTS[2]),
        WAITS, types(b"x\n"), sentence("3", "0.5", b"x"),
        WAITS, types(b"\n"), ENDS),

    # Input left over after the answers feeds the closing pause.
    "3,14 for the float: the comma is the character": (
        types(b"5\n"), shows(PROMPTS[1]),
        types(b"3,14\n"), shows(PROMPTS[2]), sentence("5", "3", b","), ENDS),
    "abc for the character: b and c feed the closing pause": (
        types(b"5\n"), shows(PROMPTS[1]), types(b"3.14\n"), shows(PROMPTS[2]),
        types(b"abc\n"), sentence("5", "3.14", b"a"), ENDS),

    # A failed read: the rest follows at once, and nothing waits.
    "a letter for the int": (
        types(b"a\n"), shows(PROMPTS[1], PROMPTS[2]), sentence("0", "0", b"?"), ENDS),
    "an int out of range": (
        types(b"2147483648\n"), shows(PROMPTS[1], PROMPTS[2]),
        sentence("2147483647", "0", b"?"), ENDS),
    "letters for the float": (
        types(b"5\n"), shows(PROMPTS[1]),
        types(b"abc\n"), shows(PROMPTS[2]), sentence("5", "0", b"?"), ENDS),
    "a character of two bytes in UTF-8 for the char": (
        types(b"5\n"), shows(PROMPTS[1]), types(b"3.14\n"), shows(PROMPTS[2]),
        types("\u00e4\n".encode()),
        # Its first byte is the answer, the second and Enter end the pause.
        either(bytes_steps=(sentence("5", "3.14", b"\xc3"), ENDS),
               # One byte, the whole answer: the pause waits. The console's
               # 8-bit code page makes the typed letter 0x84, and the
               # console writes that byte back as U+0084, wine 8 and 10
               # alike; what the terminal draws of it is its own.
               code_page_steps=(
                   lambda session: session.expect(session.shown(
                       b"", echo_sentence("5", "3.14", session.drawn("\u0084")))),
                   WAITS, types(b"\n"), ENDS))),
    "control characters for the int": (
        types(b"\x01\x02\x07\x1bz\n"), shows(PROMPTS[1], PROMPTS[2]),
        sentence("0", "0", b"?"), ENDS),

    # End of input, as the user gives it.
    "end of input at the first prompt": (
        WAITS, END_OF_INPUT, shows(PROMPTS[1], PROMPTS[2]), sentence("0", "0", b"?"), ENDS),
    "end of input at the third prompt": (
        types(b"5\n"), shows(PROMPTS[1]), types(b"3.14\n"), shows(PROMPTS[2]),
        WAITS, END_OF_INPUT, sentence("5", "3.14", b"?"), ENDS),
    "end of input at the closing pause": (
        types(b"5\n"), shows(PROMPTS[1]), types(b"3.14\n"), shows(PROMPTS[2]),
        types(b"x\n"), sentence("5", "3.14", b"x"), WAITS, END_OF_INPUT, ENDS),
}

# Finnish letters on a Windows console in code page 1252, as chcp 1252 sets
# it: each letter is one byte there, the whole character answer, and the
# closing pause waits. wine's console writes the echoed byte back as
# Latin-1, whatever the code page; for these letters that is what the byte
# means in code page 1252, so the screen is the one Windows shows.
CODE_PAGE_1252_LETTERS = "\u00e4\u00f6\u00e5\u00c4"  # ä ö å Ä
CODE_PAGE_1252_SCENARIOS = {
    f"{letter} for the char in code page 1252": (
        types(b"5\n"), shows(PROMPTS[1]), types(b"3.14\n"), shows(PROMPTS[2]),
        types(letter.encode() + b"\n"), sentence("5", "3.14", letter.encode()),
        WAITS, types(b"\n"), ENDS)
    for letter in CODE_PAGE_1252_LETTERS}

# What a person sees of a normal run on a terminal: the program's lines and
# the answers typed, which are the terminal's echo, not the program's output.
NORMAL_RUN_SCREEN = (PROMPTS[0], b"5", PROMPTS[1], b"3.14", PROMPTS[2], b"x",
                     b"", echo_sentence("5", "3.14", b"x"))


class WaitScenarios:
    """The tests of the scenarios, for a unittest.TestCase whose
    session_class is the transport: test_waits.py's chooses it by
    DIALOGUE_TRANSPORT, the page's is the browser's (browser.py)."""

    session_class = None

    def run_scenarios(self, scenarios, **session_settings):
        for name, steps in scenarios.items():
            with self.subTest(name):
                with self.session_class(self, **session_settings) as session:
                    session.expect(session.shown(PROMPTS[0]))
                    for step in steps:
                        step(session)

    def test_scenarios(self):
        self.run_scenarios(SCENARIOS)

    def test_finnish_letters_in_code_page_1252(self):
        if not self.session_class.eight_bit_code_page:
            self.skipTest("a code page is the Windows console's")
        self.run_scenarios(CODE_PAGE_1252_SCENARIOS, code_page=1252)

    def test_screen_of_a_normal_run(self):
        if not self.session_class.echoes_input:
            self.skipTest("only a terminal shows what is typed")
        with self.session_class(self) as session:
            for line, answer in ((PROMPTS[0], b"5\n"), (PROMPTS[1], b"3.14\n"),
                                 (PROMPTS[2], b"x\n"), (NORMAL_RUN_SCREEN[-1], b"\n")):
                session.expect(session.shown(line))
                session.type(answer)
            session.assert_ends()
        # Line for line; the empty lines below the last are no part of it.
        self.assertEqual(session.screen.rstrip(b"\r\n"),
                         session.shown(*NORMAL_RUN_SCREEN).rstrip(b"\r\n"))
        self.check_normal_run(session)

    def check_normal_run(self, session):
        """What else a transport can tell of the normal run; nothing here."""
