"""The documents' examples are run through the built program, as doctest
runs a docstring's: the sample session and every row of the inputs worth
trying, in README.md, README.fi.md and both manual pages.

A sample session is a block that starts with the first prompt: the lines
after each prompt, up to the next prompt or the empty line, are typed; the
rest is what the program writes. A row of the inputs gives the lines typed
(code spans in a README's table, bold text in a manual page entry's tag;
none for end of input), the echo sentence (a code span, or an example
block), and, in the words of the document's language, whether the closing
pause then waits for Enter or the program ends without waiting. Each is
checked: the sentence byte for byte, and the wait through pipes, as in the
waits_pipe test.
"""

import os
import re
import signal
import subprocess
import unittest

import roff
from documents import (FLOAT_TABLES, code_blocks, float_table_rows, markdown_prose,
                       markdown_tables, read)
from pipe_session import PipeSession
from program import (ENDS_WITHIN, PROMPTS, command, expected_output, newline, run_batch,
                     run_tests, standard_library)

ECHO_START = "Luvut olivat "

# Each document, its form, and its words for what follows the sentence:
# (the words for "waits for Enter", the words for "ends without waiting").
DOCUMENTS = {
    "README.md": ("markdown", ("it waits for Enter", "it ends without waiting")),
    "README.fi.md": ("markdown", ("jää odottamaan Enter-painallusta", "päättyy odottamatta")),
    "man/kysely.1": ("man", ("waits for Enter", "ends without waiting")),
    "man/fi/kysely.1": ("man", ("jää odottamaan Enter-painallusta", "päättyy odottamatta")),
}


# What each document says a closed pipe does, in its own words: a closed
# pipe of standard output ends the program by SIGPIPE, and the status that
# the shell then shows; a closed pipe of standard input is the end of
# input, and the status then. Each pattern reads one sentence, the status
# its group.
CLOSED_PIPES = {
    "README.md": (r"If the pipe of its standard output is closed\b[^.]*SIGPIPE[^.]*"
                  r"the shell shows (\d+)\.",
                  r"If the pipe of its standard input is closed\b[^.]*the status is (\d+)\."),
    "README.fi.md": (r"Jos vakiotulosteen putki suljetaan\b[^.]*SIGPIPE[^.]*"
                     r"paluuarvoksi (\d+)\b",
                     r"Jos vakiosyötteen putki suljetaan\b[^.]*paluuarvo on (\d+)\."),
    "man/kysely.1": (r"If the pipe of standard output is closed\b[^.]*SIGPIPE[^.]*"
                     r"the shell shows (\d+)\.",
                     r"If the pipe of standard input is closed\b[^.]*the status is (\d+)\."),
    "man/fi/kysely.1": (r"Jos vakiotulosteen putki suljetaan\b[^.]*SIGPIPE[^.]*"
                        r"paluuarvoksi (\d+)\.",
                        r"Jos vakiosyötteen putki suljetaan\b[^.]*paluuarvo on (\d+)\."),
}


def prose_of(path):
    """A document's running text, its lines joined by single spaces."""
    text = markdown_prose(path) if DOCUMENTS[path][0] == "markdown" else roff.prose(read(path))
    return " ".join(text.split())


def shell_status(returncode):
    """A status as a POSIX shell shows it: 128 and the signal's number for
    a program that a signal ended."""
    return 128 - returncode if returncode < 0 else returncode


class Example:
    """One example of a document: lines typed, what the document says the
    program writes, and whether it then waits (None: not said)."""

    def __init__(self, where, typed, written, waits=None, exact=True):
        self.where = where
        self.typed = typed
        self.written = written  # lines; the sentence alone for a row
        self.waits = waits
        self.exact = exact  # False where a manual page drops trailing spaces


def session_of(lines):
    """The typed lines and the written lines of a sample session."""
    prompts = [prompt.decode().rstrip() for prompt in PROMPTS]
    typed, written, echo = [], [], False
    for line in lines:
        if echo or line.rstrip() in prompts or line == "":
            written.append(line)
            echo = echo or line == ""
        else:
            typed.append(line)
    return typed, written


def claim(text, words, where):
    """Whether text says the program waits, in the document's words."""
    said = [waits for waits, phrase in zip((True, False), words) if phrase in text]
    if len(said) != 1:
        raise AssertionError(f"{where}: say either {words[0]!r} or {words[1]!r}: {text!r}")
    return said[0]


def markdown_examples(path, words):
    examples = []
    for number, block in enumerate(code_blocks(path)):
        if block.startswith(PROMPTS[0].decode()):
            typed, written = session_of(block.splitlines())
            examples.append(Example(f"{path}: session {number}", typed, written))
    for table in markdown_tables(path):
        for row in table[1:]:
            if len(row) < 3 or not row[1].text.startswith(ECHO_START) or not row[1].code:
                continue
            where = f"{path}: row {row[0].text!r}"
            examples.append(Example(where, row[0].code, [row[1].code[0]],
                                    claim(row[2].text, words, where)))
    return examples



def man_examples(path, words):
    lines = roff.lines_of(read(path))
    examples = []
    # Sample sessions: example blocks that start with the first prompt.
    for number, block in roff.example_blocks(lines):
        if block and block[0].rstrip() == PROMPTS[0].decode().rstrip():
            typed, written = session_of(block)
            examples.append(Example(f"{path}:{number}: session", typed, written, exact=False))
    # Inputs: .TP entries whose example block is an echo sentence.
    for number, entry in roff.tagged_paragraphs(lines):
        if not entry or f".EX\n{ECHO_START}" not in "\n".join(entry):
            continue
        sentence = roff.unescape(entry[entry.index(".EX") + 1])
        after = " ".join(roff.unescape(line) for line in entry[entry.index(".EE") + 1:]
                         if not roff.is_request(line))
        where = f"{path}:{number}: {roff.unescape(entry[0])!r}"
        examples.append(Example(where, roff.bold_texts(entry[0]), [sentence],
                                claim(after, words, where)))
    return examples


def examples_of(path):
    form, words = DOCUMENTS[path]
    return (markdown_examples if form == "markdown" else man_examples)(path, words)


class FloatTableTest(unittest.TestCase):
    """Each row of the READMEs' table of float inputs, run through the
    program: `5`, the input and `z` on lines of their own give the float
    and the character that the library's column says."""

    def test_each_row_for_this_library(self):
        for path in FLOAT_TABLES:
            for value, floating, character in float_table_rows(path, *standard_library()):
                with self.subTest(path=path, input=value):
                    result = run_batch(f"5\n{value}\nz\n".encode())
                    self.assertEqual(result.stdout,
                                     expected_output("5", floating, character.encode()))
                    self.assertEqual(result.returncode, 0)


class ClosedPipeTest(unittest.TestCase):
    """What each document says of closed pipes, against the program with
    its standard output a pipe that nobody reads any more (… | kysely |
    true) and with its standard input a pipe closed with nothing written
    (true | kysely)."""

    def test_closed_pipes_end_the_program_as_the_documents_say(self):
        if os.environ.get("DIALOGUE_CONSOLE") == "windows":
            self.skipTest("Windows has no SIGPIPE: a write to a closed pipe fails")
        reader, writer = os.pipe()
        os.close(reader)
        try:
            process = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=writer,
                                       stderr=subprocess.DEVNULL)
        finally:
            os.close(writer)
        try:
            process.communicate(b"5\n3.14\nx\n\n", timeout=ENDS_WITHIN)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            self.fail(f"the program did not end within {ENDS_WITHIN} s")
        self.assertEqual(process.returncode, -signal.SIGPIPE, "not ended by SIGPIPE")
        no_input = run_batch(b"")
        self.assertEqual(no_input.stdout, expected_output("0", "0", b"?"))
        statuses = (shell_status(process.returncode), no_input.returncode)
        for path, patterns in CLOSED_PIPES.items():
            text = prose_of(path)
            for pattern, status, pipe in zip(patterns, statuses, ("output", "input")):
                with self.subTest(path, pipe=pipe):
                    said = re.search(pattern, text)
                    self.assertIsNotNone(said, f"{path} says nothing of a closed {pipe} "
                                         f"pipe in the words {pattern!r}")
                    self.assertEqual(int(said.group(1)), status)


class DocumentTest(unittest.TestCase):

    def test_each_document_has_its_examples(self):
        # A document whose examples could no longer be found would pass
        # the other tests without checking anything; a translation has the
        # examples of its original.
        for original, translation in (("README.md", "README.fi.md"),
                                      ("man/kysely.1", "man/fi/kysely.1")):
            with self.subTest(translation):
                examples = {path: [(example.typed, example.waits is None)
                                   for example in examples_of(path)]
                            for path in (original, translation)}
                self.assertIn(True, [session for _, session in examples[original]],
                              f"{original}: no sample session found")
                self.assertIn(False, [session for _, session in examples[original]],
                              f"{original}: no inputs worth trying found")
                self.assertEqual(examples[translation], examples[original])

    def test_program_writes_what_the_documents_say(self):
        runs = {}
        for path in DOCUMENTS:
            for example in examples_of(path):
                with self.subTest(example.where):
                    typed = tuple(example.typed)
                    if typed not in runs:
                        stdin = "".join(line + "\n" for line in typed).encode()
                        runs[typed] = run_batch(stdin)
                    result = runs[typed]
                    self.assertEqual(result.returncode, 0)
                    self.assertEqual(result.stderr, b"")
                    lines = result.stdout.split(newline())
                    self.assertEqual(lines[-1], b"", "the output ends with a line end")
                    lines = [line.decode() for line in lines[:-1]]
                    if len(example.written) == 1:
                        lines = lines[-1:]  # a row's sentence
                    if not example.exact:
                        lines = [line.rstrip() for line in lines]
                    self.assertEqual(lines, example.written)

    def test_program_waits_where_the_documents_say(self):
        checked = set()
        for path in DOCUMENTS:
            for example in examples_of(path):
                key = (tuple(example.typed), example.waits)
                if example.waits is None or key in checked:
                    continue
                checked.add(key)
                with self.subTest(example.where), PipeSession(self) as session:
                    session.expect(session.shown(PROMPTS[0]))
                    if example.typed:
                        session.type("".join(line + "\n" for line in example.typed).encode())
                    else:
                        session.end_input()
                    session.expect(session.shown(b"", example.written[0].encode()))
                    if example.waits:
                        session.assert_waiting()
                        session.type(b"\n")
                    session.assert_ends()


if __name__ == "__main__":
    run_tests()
