"""The page's two libraries, in every engine: libstdc++ by default and
libc++ one choice away, the choice starting a fresh run and carried by the
run's link; and, under the console, the other library's sentence for the
same lines, found by running its program on them, only where the two
differ (its sentence, or that it would have waited for more), with the
first read that took other bytes there, or stored another value; where
they are the same, no note at all.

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
    """What #other-library says, once the other library's program has run:
    its data attributes and its text (none where the two are the same)."""
    wait_until(lambda: element("other-library").get_attribute("data-same") is not None,
               "the other library's sentence")
    report = element("other-library")
    return ({name: report.get_attribute("data-" + name)
             for name in ("library", "same", "waited", "sentence", "other-sentence", "read",
                         "taken", "other-taken", "stored", "other-stored", "state",
                         "other-state")},
            report.get_property("textContent") and report.text)


def names():
    """Each library's name as the page gives it, by value."""
    return dict(Browser.get().execute_script("""
        return Array.from(document.querySelectorAll("#library option")).map(
            function (option) { return [option.value, option.dataset.name]; });"""))


def shown(data):
    """Bytes of printable ASCII as the page shows them, none as it says
    it."""
    return data.decode() if data else "ei mitään"


def hex_bytes(data):
    """Bytes as the page's data attributes give them: "32 2e 35"."""
    return " ".join(f"{byte:02x}" for byte in data)


# Counts, from now on, each time the note's content changes, once the
# code that changed it has run: a live region rewritten is said again. One
# observer a page, which a session may keep for its next run.
COUNT_CHANGES = """
    window.otherLibraryChanges = 0;
    if (!window.otherLibraryObserver) {
        window.otherLibraryObserver = new MutationObserver(function () {
            window.otherLibraryChanges += 1;
        });
        window.otherLibraryObserver.observe(document.getElementById("other-library"),
            { childList: true, subtree: true, characterData: true });
    }"""


def with_library(name):
    """A library's name as the program that reads with it is said:
    "clangin kirjastolla libc++ 13"."""
    return name.replace(" kirjasto ", " kirjastolla ")


class LibrariesTest(unittest.TestCase):
    """The choice of library and the other library's sentence."""

    # Lines typed one by one, each once the program waits (until it ends),
    # and the answers that each library's sentence shows for them, the
    # other library being given them and then the end of input: where the
    # libraries read them differently and where they do not. Where the
    # sentences differ, the first read that differs: its statement, whether it took
    # other bytes ("taken", those after the white space it skipped) or,
    # taking the same, stored another value ("stored"), and those bytes
    # in each library.
    TYPED = {
        "2.5f": (["5", "2.5f"], {"libstdc++": ("5", "2.5", b"f"),
                                 "libc++": ("5", "0", b"?")},
                 ("std::cin >> float_answer", "taken", {"libstdc++": b"2.5",
                                                        "libc++": b"2.5f"})),
        "inf": (["5", "inf"], {"libstdc++": ("5", "0", b"?"),
                               "libc++ 13": ("5", "inf", b"?"),
                               "libc++ 19": ("5", "0", b"?")},
                ("std::cin >> float_answer", "taken", {"libstdc++": b"",
                                                       "libc++ 13": b"inf"})),
        "1e40": (["5", "1e40"], {"libstdc++": ("5", "3.40282e+38", b"?"),
                                 "libc++": ("5", "inf", b"?")},
                 ("std::cin >> float_answer", "stored", {"libstdc++": b"3.40282e+38",
                                                         "libc++": b"inf"})),
        "1e-50": (["5", "1e-50", "z"], {"libstdc++": ("5", "0", b"z"),
                                        "libc++": ("5", "0", b"?")},
                  ("std::cin >> float_answer", "state", {"libstdc++": "kunnossa (good)",
                                                         "libc++": "failbit"})),
        "3.14": (["5", "3.14", "x"], ("5", "3.14", b"x"), None),
        "x for the integer": (["x"], ("0", "0", b"?"), None),
        # The end of input, as this run had it, is no wait for the other.
        "Ctrl-D for the character": (["5", "3.14", None], ("5", "3.14", b"?"), None),
    }

    # Where the other library's program would have asked for more than the
    # lines before its sentence: libc++ 13 to 18 read inf, and then ask for
    # the character.
    WAITS = {"inf": {"libstdc++": False, "libc++ 13": True, "libc++ 19": False}}

    # What the note says of the first read that differs, after its number
    # and statement.
    DIFFERENCE = {
        "taken": "joka ottaa kirjastosta riippuen eri tavut:",
        "stored": "joka tallentaa muuttujaan kirjastosta riippuen eri arvon:",
    }

    def type_lines(self, session, lines):
        for line in lines:
            wait_until(lambda: session.status() == WAITING or
                       ENDED.fullmatch(session.status()), "a wait")
            if ENDED.fullmatch(session.status()):
                break
            session.type(b"\x04" if line is None else line.encode() + b"\n")

    def test_the_default_is_libstdcxx_and_the_other_sentence_is_said_where_it_differs(self):
        default, other = libraries()
        for case, (lines, answers, difference) in self.TYPED.items():
            mine = sentence(for_library(answers, *default))
            theirs = sentence(for_library(answers, *other))
            with self.subTest(case), opened_session(self) as session:
                self.assertEqual(element("library").get_property("value"), default[0])
                Browser.get().execute_script(COUNT_CHANGES)
                self.type_lines(session, lines)
                facts, text = comparison()
                self.assertEqual(facts["library"], other[0])
                self.assertEqual(facts["sentence"], mine)
                changes = Browser.get().execute_script("return window.otherLibraryChanges;")
                if mine == theirs:
                    # Nothing to say: no note, not even that they are the same.
                    self.assertEqual(facts["same"], "yes")
                    self.assertEqual(facts["waited"], "no")
                    self.assertEqual(text, "")
                    self.assertFalse(element("other-library").is_displayed())
                    self.assertEqual(changes, 0)
                    continue
                # Said once, as the comparison is done.
                self.assertEqual(changes, 1)
                self.assertTrue(element("other-library").is_displayed())
                # The other library's program, named after the noun.
                program = ("Vertailu: ohjelma, joka lukee syötteen " +
                           with_library(names()[other[0]]) + ", ")
                self.assertEqual(facts["same"], "no")
                self.assertEqual(facts["other-sentence"], theirs)
                # Both sentences, each after the name of its library.
                for value, said in ((default[0], mine), (other[0], theirs)):
                    self.assertRegex(text, re.escape(names()[value]) + r".*: " +
                                     re.escape(said).replace(r"\ \ ", r"\s+"))
                self.assertEqual(facts["waited"],
                                 "yes" if for_library(self.WAITS.get(case, False), *other)
                                 else "no")
                if facts["waited"] == "yes":
                    self.assertIn(program + "lukisi nämä rivit toisin: se jäisi odottamaan "
                                  "lisää syötettä, ennen kuin tulostaisi lauseensa. Jos syöte "
                                  "päätettäisiin tähän (Ctrl\u2011D), lauseet olisivat:", text)
                # The first read that differs, as the table names it, and
                # what it took, or stored, in each library, this run's first.
                statement, what, values = difference
                if facts["waited"] != "yes":
                    # Where every read took the same bytes, a value differs.
                    self.assertIn(program + ("ottaisi samat tavut mutta tallentaisi muuttujaan "
                                             "eri arvon" if what == "stored"
                                             else "lukisi nämä rivit toisin") +
                                  ", ja sen lause olisi erilainen:", text)
                self.assertEqual(facts["read"], statement)
                # A state in words, as the table's column says it; bytes
                # as the data attributes and the note give them.
                given, said_as = ((str, str) if what == "state" else (hex_bytes, shown))
                self.assertEqual((facts[what], facts["other-" + what]),
                                 (given(for_library(values, *default)),
                                  given(for_library(values, *other))))
                # Where every read took the same bytes, the note says so first.
                same_bytes = {
                    "taken": "",
                    "stored": r"Kumpikin ohjelma ottaa lukemisissaan samat tavut\. ",
                    "state": ""}[what]
                if what != "taken":
                    self.assertNotIn(self.DIFFERENCE["taken"], text)
                if what == "state":
                    self.assertNotIn("Ensimmäinen ero", text)
                each = [re.escape(names()[default[0]] + ", tämä ajo: " +
                                  said_as(for_library(values, *default))),
                        re.escape(names()[other[0]] + ": " + said_as(for_library(values, *other)))]
                if what == "state":
                    # The read named, since a later one may take other bytes.
                    self.assertRegex(text, r"Lukemisessa \d+\s" + re.escape(
                        statement + " kumpikin ohjelma ottaa samat tavut ja tallentaa saman "
                        "arvon, mutta syötevirran tila sen jälkeen riippuu kirjastosta:") +
                        r"\s*" + r"\s*".join(each))
                else:
                    self.assertRegex(text, same_bytes + r"Ensimmäinen ero on lukemisessa \d+\s" +
                                     re.escape(statement + ", " + self.DIFFERENCE[what]) +
                                     r"\s*" + r"\s*".join(each))

    def test_choosing_libcxx_starts_a_fresh_run_and_the_link_carries_it(self):
        # The fresh run is given what the last one was typed.
        default, other = libraries()
        lines, answers, _ = self.TYPED["2.5f"]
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
