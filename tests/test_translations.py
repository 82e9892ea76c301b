"""The Finnish manual page and README: made by po4a from the English ones
and po/fi.po, every paragraph translated and none fuzzy, committed as po4a
makes them, and every Finnish word one that Voikko, the Finnish spell
checker, knows, or one that po/fi-spelling-exceptions.txt lists with its
reason.

po4a runs on a copy of the documents and the PO file, so that the tree
is left as it is. Without po4a, or without Voikko and its Finnish
dictionary (Debian packages po4a, python3-libvoikko and voikko-fi), the
tests that need them are reported as skipped.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import roff
from documents import SOURCE_DIR, markdown_prose, read
from program import run_tests

CONFIG = "po/po4a.cfg"
ENGLISH = ("man/kysely.1", "README.md")
FINNISH = ("man/fi/kysely.1", "README.fi.md")
EXCEPTIONS = "po/fi-spelling-exceptions.txt"
CODING = '.\\" -*- coding: UTF-8 -*-\n'
# The man macros' indent of a section's text and of a tagged paragraph's
# text after its tag, in columns.
TAG_INDENT = 7


def po_statistics(path):
    """gettext's count of a PO file's translated, fuzzy and untranslated
    entries, and msgattrib's listing of the fuzzy and untranslated ones."""
    counted = subprocess.run(["msgfmt", "--statistics", "-o", os.devnull, path],
                             capture_output=True, text=True, timeout=60, check=True).stderr
    counts = {kind: int(number) for number, kind in
              re.findall(r"(\d+) (translated|fuzzy|untranslated)", counted)}
    listed = "".join(
        subprocess.run(["msgattrib", option, "--no-obsolete", path], capture_output=True,
                       text=True, timeout=60, check=True).stdout
        for option in ("--only-fuzzy", "--untranslated"))
    return counts, listed


def words_to_check(prose):
    """The Finnish words of prose, each as a tuple of the forms that may
    stand for it: each part of a hyphenated word on its own, and after a
    number also with it (32-bittinen); a name's colon ending (CR:n)
    dropped; nothing with a digit or a sign of code in it (x86, C++,
    _FORTIFY_SOURCE, file names), nor a name's part just before its
    number (UTF-8, MinGW-w64)."""
    words = set()
    for token in prose.split():
        parts = [part.split(":")[0] for part in token.strip("\"'()[]{}.,;:!?*|<>").split("-")]
        for index, part in enumerate(parts):
            coded = re.search(r"[^\w'’]|[\d_]", part)
            before_a_number = index + 1 < len(parts) and re.search(r"\d", parts[index + 1])
            if len(part) < 2 or coded or before_a_number:
                continue
            after = parts[index - 1] if index else ""
            words.add((part, f"{after}-{part}") if after.isdigit() else (part,))
    return words


def spelling_exceptions():
    """The words of the exception list, each as the name is written, in
    its own case: each line a word, then # and why."""
    exceptions = {}
    for number, line in enumerate(read(EXCEPTIONS).splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        match = re.fullmatch(r"(\S+)\s+#\s*(\S.*)", line)
        if not match:
            raise AssertionError(f"{EXCEPTIONS}:{number}: not 'word  # reason': {line!r}")
        exceptions[match.group(1)] = match.group(2)
    return exceptions


# Run by a Python that has Debian's python3-libvoikko: this one, or, where
# python3 on PATH is another Python (pyenv, a virtual environment), Debian's.
VOIKKO_CHECK = """
import sys
import libvoikko
voikko = libvoikko.Voikko("fi")
print("\\n".join(word for word in sys.stdin.read().split() if not voikko.spell(word)))
"""


def words_voikko_does_not_know(words):
    """The words that Voikko does not know; raises SkipTest without it."""
    reasons = []
    for python in dict.fromkeys((sys.executable, "/usr/bin/python3")):
        if not os.path.exists(python):
            continue
        checked = subprocess.run([python, "-c", VOIKKO_CHECK], input="\n".join(sorted(words)),
                                 capture_output=True, text=True, timeout=120)
        if checked.returncode == 0:
            return set(checked.stdout.split())
        last = (checked.stderr.strip().splitlines() or ["failed"])[-1]
        reasons.append(f"{python}: {last}")
    raise unittest.SkipTest("Voikko with its Finnish dictionary is not available (Debian "
                            "packages python3-libvoikko and voikko-fi): " + "; ".join(reasons))


def setUpModule():
    """po4a, on a copy of the English documents and the PO file: the PO
    file brought up to date with the English, the Finnish files made
    where every paragraph is translated."""
    global made
    made = None
    if not shutil.which("po4a"):
        return
    made = tempfile.TemporaryDirectory()
    unittest.addModuleCleanup(made.cleanup)
    inputs = [os.path.join("po", name) for name in os.listdir(os.path.join(SOURCE_DIR, "po"))
              if name.endswith((".cfg", ".po", ".add"))]
    for path in inputs + list(ENGLISH):
        os.makedirs(os.path.join(made.name, os.path.dirname(path)), exist_ok=True)
        shutil.copy(os.path.join(SOURCE_DIR, path), os.path.join(made.name, path))
    ran = subprocess.run(["po4a", CONFIG], cwd=made.name, capture_output=True, text=True,
                         timeout=300)
    if ran.returncode != 0:
        raise AssertionError(f"po4a {CONFIG} failed:\n{ran.stdout}{ran.stderr}")


class TranslationTest(unittest.TestCase):

    def po4a_output(self, path):
        """Where po4a's run wrote path; skips the test without po4a."""
        if made is None:
            self.skipTest("po4a not found (Debian package po4a)")
        return os.path.join(made.name, path)

    def test_every_paragraph_has_a_current_translation(self):
        counts, listed = po_statistics(self.po4a_output("po/fi.po"))
        self.assertGreater(counts.get("translated", 0), 0)
        self.assertEqual((counts.get("fuzzy", 0), counts.get("untranslated", 0)), (0, 0),
                         "paragraphs of the English documents without a current Finnish "
                         f"translation in po/fi.po (see HACKING.md, Translations):\n{listed}")

    def test_finnish_files_are_what_po4a_makes(self):
        made_paths = {path: self.po4a_output(path) for path in FINNISH}
        for path, made_path in made_paths.items():
            with self.subTest(path):
                self.assertTrue(os.path.exists(made_path),
                                f"po4a made no {path}: the translation is not complete")
                with open(made_path, encoding="utf-8") as file:
                    self.assertEqual(read(path), file.read(),
                                     f"{path} is not what po4a makes of po/fi.po: "
                                     f"run po4a {CONFIG} and commit the result")

    def test_commands_are_the_englishs(self):
        # A command or a path that the reader types is the same in both
        # READMEs: every code span of the Finnish one with a backslash or
        # a slash in it stands in the English one too (a PO file's escape
        # written twice would show as two backslashes).
        def spans(path):
            return {span for span in re.findall(r"`([^`\n]+)`", read(path))
                    if "\\" in span or "/" in span}
        self.assertEqual(sorted(spans("README.fi.md") - spans("README.md")), [])

    def test_finnish_manual_page_breaks_no_word(self):
        page = read("man/fi/kysely.1")
        # In roff, \- is a minus sign, which Debian's man renders as the
        # ASCII hyphen-minus: keys keep it, as the English page has them
        # (Ctrl\-D, which a search for Ctrl-D finds); a hyphen in a Finnish
        # word is \(hy.
        words = [word for word in re.findall(r"\w*[^\W\d_]\\-[^\W\d_]\w*", page)
                 if not re.fullmatch(r"Ctrl\\-[A-Z]", word)]
        self.assertEqual(words, [],
                         "minus signs inside words of man/fi/kysely.1: write them \\(hy")
        self.assertEqual(re.findall(r"Ctrl\\\(hy\w", page), [],
                         "keys of man/fi/kysely.1 with a hyphen: write them Ctrl\\-D")
        self.assertTrue(page.startswith(CODING), f"man/fi/kysely.1 starts with {CODING!r}, "
                        "so that preconv and man read it as UTF-8")
        for width in (80, 60):
            with self.subTest(width=width):
                broken = [line for line in self.rendered(page, width)
                          if re.search(r"[^\W\d_][-\u2010]$", line)]
                self.assertEqual(broken, [], "words broken across lines")

    def test_finnish_manual_page_is_flush_left(self):
        # Justified, a line of long Finnish words that may not be
        # hyphenated has wide gaps: between two words of the text there is
        # one space, or two after a sentence's end, as groff sets it. The
        # examples keep their own spaces, and a tagged paragraph's text
        # begins at its indent, after the tag.
        page = read("man/fi/kysely.1")
        examples = {line.strip() for _, block in roff.example_blocks(roff.lines_of(page))
                    for line in block}
        for width in (80, 60):
            with self.subTest(width=width):
                lines = self.rendered(page, width)
                gapped = []
                for line in lines[1:-1]:  # the header and footer are spaced out
                    if line.strip() in examples:
                        continue
                    for gap in re.finditer(r"(\S+)( {2,})(?=\S)", line):
                        sentence_end = (len(gap.group(2)) == 2 and
                                        re.search(r"[.!?][)\]\"'’”*]*$", gap.group(1)))
                        tag = (gap.end() == 2 * TAG_INDENT and
                               re.match(rf" {{{TAG_INDENT}}}\S", line[:gap.start() + 1]))
                        if not (sentence_end or tag):
                            gapped.append(line)
                self.assertEqual(gapped, [], "lines with the gaps of justified text")

    def rendered(self, page, width):
        """A manual page as man renders it for a terminal of that width, as
        plain text, a line each; skips the test without groff."""
        groff = shutil.which("groff")
        if not groff:
            self.skipTest("groff not found (Debian package groff-base)")
        rendered = subprocess.run([groff, "-k", "-man", "-Tutf8", f"-rLL={width}n", "-P-cbou"],
                                  input=page.encode(), capture_output=True, timeout=60)
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        lines = rendered.stdout.decode().splitlines()
        self.assertGreater(len(lines), 50)
        return lines

    def test_voikko_knows_every_finnish_word(self):
        exceptions = spelling_exceptions()
        words = (words_to_check(markdown_prose("README.fi.md"))
                 | words_to_check(roff.prose(read("man/fi/kysely.1"))))
        self.assertGreater(len(words), 100)
        not_known = words_voikko_does_not_know({form for forms in words for form in forms})
        # A word is known where one of its forms is; a name is listed in
        # the case it is written in, so that "The" does not let "the" pass.
        unknown = {forms[0] for forms in words if set(forms) <= not_known}
        self.assertEqual(sorted(unknown - set(exceptions)), [],
                         f"words that Voikko does not know; correct them, or list them in "
                         f"{EXCEPTIONS} with the reason")
        # The list holds only what the documents need.
        self.assertEqual(sorted(set(exceptions) - unknown), [],
                         f"words in {EXCEPTIONS} that the documents no longer need")


if __name__ == "__main__":
    run_tests()
