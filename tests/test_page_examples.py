"""The page's examples and links, in every engine: the inputs worth
trying, each chosen on the page as README.fi.md's table gives it and run
to its end; links that replay a run as typing it gives it, the run's own
link among them, a Ctrl-C and what a link types past the program's end;
and broken links, and a link that holds markup, which stays input.

Run with the others by test_web_page.py, or alone with its environment.
"""

import json
import re
import time
import unittest
from urllib.parse import quote

from browser import ENDED, SCREEN_SCRIPT, STOPPED, WAITING, Browser, BrowserSession
from page import element, libraries, opened_session, page_url, paste, unpack, wait_until
from program import PROMPTS, run_tests
from test_documents import DOCUMENTS, markdown_examples


def setUpModule():
    unpack()


def run_state():
    """What a run on the page has come to: its status line, the program's
    output, the rows of the table of reads, what was never read and the
    console's screen."""
    return Browser.get().execute_script("""
        return [document.getElementById("status").textContent, window.kyselyPage.output,
                Array.from(document.querySelectorAll("#reads tbody tr")).map(function (row) {
                    return JSON.stringify(row.dataset); }),
                document.getElementById("unread").dataset.bytes,
                (function () {""" + SCREEN_SCRIPT + """})()];""")


def waited(state):
    """Whether each read of a run's state waited: yes, no, or ready (it
    found a line already given)."""
    return [json.loads(row).get("waited") for row in state[2]]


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


def replaying():
    """Whether a link still has lines to type into the run: between two of
    them the run waits, for as long as the machine takes."""
    return Browser.get().execute_script(
        "var run = window.kysely.run(); return run !== null && run.script.length > 0;")


def settled():
    """The run's state once it has ended or waits with nothing left to
    replay, and stays so."""
    wait_until(lambda: (run_state()[0] == WAITING or ENDED.fullmatch(run_state()[0]))
               and not replaying(), "the end or a wait")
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
        self.assertIn("Ohjelma päättyi, ennen kuin se pyysi kaikkia linkin rivejä. "
                      "Antamatta jäi:", element("link-problem").text)
        # The same where the lines are the last run's, given again as a
        # library is chosen: libc++ fails at 2.5f and ends before the last
        # Enter.
        with opened_session(self) as session:
            for part in (b"5\n", b"2.5f\n", b"\n"):
                wait_for_status(re.escape(WAITING), "a wait")
                session.type(part)
            session.assert_ends()
            Browser.get().execute_script("""
                var choice = document.getElementById("library");
                choice.value = "libc++";
                choice.dispatchEvent(new Event("change", { bubbles: true }));""")
            settled()
            self.assertIn("Ohjelma päättyi, ennen kuin se pyysi kaikkia edellisen ajon rivejä. "
                          "Antamatta jäi:", element("link-problem").text)
        # The copy button copies it, or leaves it selected to copy by hand.
        Browser.click("#copy-link")
        wait_until(lambda: element("copy-result").text != "", "the copy's result")

    def test_lines_typed_ahead_replay_from_the_runs_own_link_row_for_row(self):
        # A paste of three lines at the first prompt: the later two are
        # typed ahead of their reads. A line typed after a run's end starts
        # the next run, ahead of its first read.
        def pasted(session):
            paste("5\n3.14\nx\n")
            wait_until(lambda: b"Luvut olivat" in session.output() and
                       run_state()[0] == WAITING, "the sentence and the last wait")
            session.type(b"\n")

        def after_the_end(session):
            session.type(b"a\n")
            session.assert_ends()
            session.type(b"7\n")
            for part in (b"2.5\n", b"q\n", b"\n"):
                wait_for_status(re.escape(WAITING), "a wait")
                session.type(part)

        for name, run, fragment, waits in (
                ("a paste", pasted, "syote=5%0A&ennalta=3.14%0Ax%0A&syote=%0A",
                 ["yes", "ready", "ready", "no", "yes"]),
                ("a line after the end", after_the_end, "ennalta=7%0A&syote=2.5%0Aq%0A%0A",
                 ["ready", "yes", "yes", "no", "yes"])):
            with self.subTest(name):
                with opened_session(self) as session:
                    run(session)
                    session.assert_ends()
                    by_keys = settled()
                self.assertEqual(waited(by_keys), waits)
                link = element("run-link").get_property("value")
                self.assertEqual(link, page_url(fragment))
                Browser.open("about:blank")
                Browser.open(link)
                self.assertEqual(settled(), by_keys)
                self.assertEqual(element("run-link").get_property("value"), link)

    def test_a_link_keeps_every_byte_it_carries(self):
        # A carriage return before a Ctrl-D reaches the program, and the
        # run's own link carries it again; a last part of 60,000
        # characters with no line end stays in the line, with no error;
        # and a link's text left in the line is gone when the next link
        # opens.
        open_link("syote=a%0D%04")
        settled()
        self.assertEqual(run_state()[3], "61 0d")  # never read: the int read failed at a
        self.assertEqual(element("run-link").get_property("value"), page_url("syote=a%0D%04"))
        open_link("syote=" + "x" * 60000)
        wait_for_status(re.escape(WAITING), "the first prompt's wait")
        wait_until(lambda: len(element("line").get_property("value")) == 60000, "the line")
        self.assertEqual(Browser.problems(), [])
        Browser.get().execute_script("location.hash = arguments[0];", "syote=5%0A")
        wait_until(lambda: run_state()[1] == list(PROMPTS[0] + b"\n" + PROMPTS[1] + b"\n"),
                   "the next link's run")
        self.assertEqual(element("line").get_property("value"), "")

    def test_a_broken_link_is_a_line_and_the_program_runs(self):
        # What the line says of each: a value that is not UTF-8, after the
        # name as typed, a name the page does not know, an empty part where
        # it is, a link too long.
        default, major = libraries()[0]
        not_text = "arvo ei ole prosenttikoodattua UTF\u20118\u2011tekstiä"
        for fragment, said in (
                ("syote=%E0%A4%A", "kohdan ”syote” " + not_text),
                ("syote=%C3%28", "kohdan ”syote” " + not_text),
                ("syote=5%0A&kirjasto=%C3%28", "kohdan ”kirjasto” " + not_text),
                ("avain=1", "siinä on tuntematon nimi ”avain”"),
                ("syote=5%0A&", "sen lopussa on &\u2011merkki."),
                ("syote=5%0A&&kirjasto=libc++", "siinä on kaksi &\u2011merkkiä peräkkäin."),
                ("&syote=5%0A",
                 "siinä on tyhjä kohta (&\u2011merkki heti #\u2011merkin jälkeen)."),
                ("syote=" + "x" * 70000, "se on yli 64 KiB pitkä."),
                ("kirjasto=libc++&syote=5%0A&kirjasto=libc++",
                 "siinä on kaksi kohtaa ”kirjasto”.")):
            with self.subTest(fragment=fragment[:20]):
                open_link(fragment)
                wait_for_status(re.escape(WAITING), "the first prompt's wait")
                problem = element("link-problem")
                self.assertTrue(problem.is_displayed())
                self.assertIn("Linkki on rikki: " + said, problem.text)
                self.assertIn(f"Ohjelma käynnistyi oletuskirjastolla (g++:n kirjastolla "
                              f"{default} {major}), eikä sivu kirjoittanut ohjelmalle mitään.",
                              problem.text)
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


if __name__ == "__main__":
    run_tests()


class OneRunAtATimeTest(unittest.TestCase):
    """A run that another replaces ends there, and the run that replaces
    it types everything that it had to type."""

    def test_a_replaced_run_ends_and_the_next_types_all_of_it(self):
        driver = Browser.get()
        with opened_session(self):
            # A run busy with lines typed ahead of its reads, replaced by an
            # example: it reads on no more, and the example's run is as it
            # is alone.
            driver.execute_script("""
                window.kyselyPage.enter(Array.from(new TextEncoder().encode(
                    "\\n".repeat(20000) + "1\\n2.5\\nq\\n")));
                window.replacedRun = window.kysely.run();
                document.querySelector("#examples li:nth-child(1) button").click();""")
            replaced = settled()
            self.assertTrue(driver.execute_script("return window.replacedRun.over;"))
            read = driver.execute_script("return window.replacedRun.delivered.length;")
            time.sleep(BrowserSession.wait_pause)
            self.assertEqual(driver.execute_script(
                "return window.replacedRun.delivered.length;"), read)
            Browser.click("#examples li:nth-child(1) button")
            self.assertEqual(settled(), replaced)
            # A library chosen before an example's replay has typed
            # anything: the new run types all of it.
            driver.execute_script("""
                document.querySelector("#examples li:nth-child(1) button").click();
                var choice = document.getElementById("library");
                choice.value = "libc++";
                choice.dispatchEvent(new Event("change", { bubbles: true }));""")
            with_libcxx = settled()
            self.assertEqual(with_libcxx[1], replaced[1])
            self.assertIn("kirjasto=libc++", element("run-link").get_property("value"))
