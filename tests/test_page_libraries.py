"""The page's two libraries, in every engine: libstdc++ by default and
libc++ one choice away, the choice starting a fresh run and carried by the
run's link; and, under the console, the other library's sentence for the
same lines, found by running its program on them: where it differs, where
it would have waited for more, and where it is the same.

Run with the others by test_web_page.py, or alone with its environment.
"""

import re
import unittest

from browser import ENDED, WAITING, Browser
from page import element, libraries, opened_session, page_url, unpack, wait_until
from program import for_library, run_tests


def setUpModule():
    unpack()


def sentence(answers):
    """The sentence as the page shows it, without its newlines."""
    integer, floating, character = answers
    return f"Luvut olivat {integer} ja {floating}, annettu merkki  {character.decode()}"


def comparison():
    """What #other-library says, once it says it: its data attributes and
    its text."""
    wait_until(lambda: element("other-library").get_attribute("data-same") is not None,
               "the other library's sentence")
    report = element("other-library")
    return ({name: report.get_attribute("data-" + name)
             for name in ("library", "same", "waited", "sentence", "other-sentence")},
            report.text)


def names():
    """Each library's name as the page gives it, by value."""
    return dict(Browser.get().execute_script("""
        return Array.from(document.querySelectorAll("#library option")).map(
            function (option) { return [option.value, option.dataset.name]; });"""))


def with_library(name):
    """A library's name as the program that reads with it is said:
    "clangin kirjastolla libc++ 13"."""
    return name.replace(" kirjasto ", " kirjastolla ")


class LibrariesTest(unittest.TestCase):
    """The choice of library and the other library's sentence."""

    # Lines typed one by one, each once the program waits (until it ends),
    # and the answers that each library's sentence shows for them, the
    # other library being given them and then the end of input: where the
    # libraries read them differently and where they do not. libc++ 13 to
    # 18 read inf, and then ask for the character.
    TYPED = {
        "2.5f": (["5", "2.5f"], {"libstdc++": ("5", "2.5", b"f"),
                                 "libc++": ("5", "0", b"?")}),
        "inf": (["5", "inf"], {"libstdc++": ("5", "0", b"?"),
                               "libc++ 13": ("5", "inf", b"?"),
                               "libc++ 19": ("5", "0", b"?")}),
        "3.14": (["5", "3.14", "x"], ("5", "3.14", b"x")),
        # The end of input, as this run had it, is no wait for the other.
        "Ctrl-D for the character": (["5", "3.14", None], ("5", "3.14", b"?")),
    }

    def type_lines(self, session, lines):
        for line in lines:
            wait_until(lambda: session.status() == WAITING or
                       ENDED.fullmatch(session.status()), "a wait")
            if ENDED.fullmatch(session.status()):
                break
            session.type(b"\x04" if line is None else line.encode() + b"\n")

    def test_the_default_is_libstdcxx_and_the_other_sentence_is_said(self):
        default, other = libraries()
        for case, (lines, answers) in self.TYPED.items():
            mine = sentence(for_library(answers, *default))
            theirs = sentence(for_library(answers, *other))
            with self.subTest(case), opened_session(self) as session:
                self.assertEqual(element("library").get_property("value"), default[0])
                self.type_lines(session, lines)
                facts, text = comparison()
                self.assertEqual(facts["library"], other[0])
                self.assertEqual(facts["sentence"], mine)
                # The other library's program, named after the noun.
                program = ("Vertailu: ohjelma, joka lukee syötteen " +
                           with_library(names()[other[0]]) + ", ")
                if mine == theirs:
                    self.assertEqual(facts["same"], "yes")
                    self.assertEqual(facts["waited"], "no")
                    self.assertIn(program + "tulostaisi samasta syötteestä saman lauseen.", text)
                    continue
                self.assertEqual(facts["same"], "no")
                self.assertEqual(facts["other-sentence"], theirs)
                # Both sentences, each after the name of its library.
                for value, said in ((default[0], mine), (other[0], theirs)):
                    self.assertRegex(text, re.escape(names()[value]) + r".*: " +
                                     re.escape(said).replace(r"\ \ ", r"\s+"))
                # Where libc++ reads inf, it asks for the character next.
                self.assertEqual(facts["waited"],
                                 "yes" if for_library(answers, *other)[1] == "inf" else "no")
                if facts["waited"] == "yes":
                    self.assertIn(program + "lukisi nämä rivit toisin: se jäisi odottamaan "
                                  "lisää syötettä, ennen kuin tulostaisi lauseensa. Jos syöte "
                                  "päätettäisiin tähän (Ctrl\u2011D), lauseet olisivat:", text)
                else:
                    self.assertIn(program + "lukisi nämä rivit toisin, ja sen lause olisi "
                                  "erilainen:", text)

    def test_choosing_libcxx_starts_a_fresh_run_and_the_link_carries_it(self):
        # The fresh run is given what the last one was typed.
        default, other = libraries()
        lines, answers = self.TYPED["2.5f"]
        with opened_session(self) as session:
            session.type(lines[0].encode() + b"\n")
            wait_until(lambda: session.status() == WAITING and
                       len(element("transcript").text.splitlines()) == 3, "the float's wait")
            runs = Browser.get().execute_script("return window.kyselyPage.runs;")
            Browser.get().execute_script("""
                var choice = document.getElementById("library");
                choice.value = arguments[0];
                choice.dispatchEvent(new Event("change"));""", other[0])
            wait_until(lambda: session.status() == WAITING and
                       len(element("transcript").text.splitlines()) == 3, "the fresh run's wait")
            self.assertEqual(Browser.get().execute_script("return window.kyselyPage.runs;"),
                             runs + 1)
            self.assertEqual(element("run-link").get_property("value"),
                             page_url("syote=5%0A&kirjasto=" + other[0]))
            self.type_lines(session, lines[1:])
            facts, _ = comparison()
            self.assertEqual(facts["sentence"], sentence(for_library(answers, *other)))
            self.assertEqual(facts["library"], default[0])
            link = element("run-link").get_property("value")
            self.assertTrue(link.endswith("&kirjasto=" + other[0]), link)
        # The link replays the run with the library it names.
        Browser.open("about:blank")
        Browser.open(link)
        facts, _ = comparison()
        self.assertEqual(element("library").get_property("value"), other[0])
        self.assertEqual(facts["sentence"], sentence(for_library(answers, *other)))

    def test_a_link_with_an_unknown_library_or_name_is_broken(self):
        # What the line says of it: the name as typed, not percent-encoded.
        for fragment, said in (("syote=5%0A&kirjasto=msvc", "”msvc”"),
                               ("sy%C3%B6te=5%0A", "”syöte”"),
                               ("kirjasto", "=\u2011merkki")):
            with self.subTest(fragment=fragment):
                Browser.open("about:blank")
                Browser.open(page_url(fragment))
                wait_until(lambda: element("status").text == WAITING, "the first prompt's wait")
                problem = element("link-problem")
                self.assertTrue(problem.is_displayed())
                self.assertIn("Linkki on rikki", problem.text)
                self.assertIn(said, problem.text)
                self.assertEqual(element("library").get_property("value"), libraries()[0][0])


if __name__ == "__main__":
    run_tests()
