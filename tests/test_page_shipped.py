"""The page as it is shipped, in every engine: what the web ZIP holds, as
README.md lists it; what a learner types and the page hands over (a
two-byte letter, nothing before Enter, Backspace, lines typed ahead,
pasted lines, a very long one), Ctrl-D and Ctrl-C and their buttons,
running again; the code shown; the Content-Security-Policy holding, no
error in the page, and in Chromium's log no request that left it; and
the ZIP made again from the source tarball elsewhere, the same bytes.

  DIALOGUE_PRESET  the configure preset of the build
  and what elsewhere.py takes.

Run with the others by test_web_page.py, last: its last test reads
Chromium's log of every page that the others opened. Alone, with its
environment, it reads its own.
"""

import os
import re
import shutil
import tempfile
import time
import unittest

from browser import STOPPED, WAITING, Browser, BrowserSession, only_in
from documents import SOURCE_DIR
from elsewhere import assert_same_release, second_build
from packages import listed_files, make_package, package_files
from page import (element, name, once, opened_session, package, page_files, page_url, paste,
                  read_count, statement_id, unpack, version, wait_until)
from program import PROMPTS, echo_sentence, expected_output, run_tests


def setUpModule():
    unpack()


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
        self.assertEqual(os.path.basename(package()), name() + ".zip")
        listed = listed_files(name() + ".zip", version())
        self.assertEqual(package_files(package()), sorted(listed))
        for page_file in page_files():
            self.assertIn(f"{name()}/{page_file}", listed)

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
        # 5 MB of digits are more than the program's first 16 MiB of memory
        # hold, in the string that the int read gathers them in: its memory
        # grows, as a native program's does. The console echoes the start
        # of the line and its length; a run of more than 64 KiB has no
        # link, since the page would not open it.
        for size in (1_000_000, 5_000_000):
            with self.subTest(size=size), self.session() as session:
                paste("9" * size + "\n")
                session.assert_ends()
                self.assertEqual(session.output(), expected_output("2147483647", "0", b"?"))
                self.assertIn(f" … (rivi on {size} tavua pitkä; konsoli näyttää siitä "
                              "vain alun, mutta ohjelma saa koko rivin)\n".encode(),
                              session.screen)
                self.assertEqual(element("run-link").get_property("value"), "")
                self.assertTrue(element("copy-link").get_property("disabled"))
                self.assertIn("yli 64 KiB", element("copy-result").text)

    def test_ctrl_c_is_answered_while_a_line_without_end_is_read(self):
        # The program reads a line a buffer at a time, and the page takes
        # its turn between them: Ctrl-C stops the run while the int read
        # is under way. The line has no end (the page hands its megabyte
        # over again each time the read has taken it), so that the read is
        # under way when the keys come on any machine; where the page took
        # no turn during a read, the keys would never be answered.
        with self.session() as session:
            Browser.get().execute_script(
                "window.kyselyPage.enterWithoutEnd(new TextEncoder().encode(arguments[0]));",
                "9" * 1_000_000)
            Browser.keys([("down", "Control"), ("press", "c"), ("up", "Control")])
            wait_until(lambda: session.status() == STOPPED, "the stop")
            row = Browser.get().execute_script("""
                var row = document.querySelector("#reads tbody tr");
                return [row.dataset.stopped, row.dataset.taken.slice(0, 6)];""")
            self.assertEqual(row, ["yes", "39 39 "])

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
            # The line was typed before the new run asked for it: its link
            # says so, and replays it so.
            self.assertEqual(element("run-link").get_property("value"), page_url("ennalta=7%0A"))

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

    def test_the_code_dims_the_lost_output_report_and_not_the_dialogue(self):
        with self.session():
            # Each line of the code shown: its text, and whether all of it,
            # or any of it, is in the report's element.
            shown = Browser.get().execute_script("""
                var lines = [{text: "", all: true, any: false}];
                var walker = document.createTreeWalker(document.getElementById("source"),
                                                       NodeFilter.SHOW_TEXT);
                for (var node = walker.nextNode(); node; node = walker.nextNode()) {
                    var dimmed = node.parentElement.closest(".lost-output") !== null;
                    node.data.split("\\n").forEach(function (part, index) {
                        if (index > 0) lines.push({text: "", all: true, any: false});
                        var line = lines[lines.length - 1];
                        line.text += part;
                        if (part !== "") {
                            line.all = line.all && dimmed;
                            line.any = line.any || dimmed;
                        }
                    });
                }
                return lines;""")
            with open(os.path.join(SOURCE_DIR, "src", "main.cpp")) as file:
                source = file.read()
            self.assertEqual("\n".join(line["text"] for line in shown), source)
            report = ("#include <cerrno>", "#include <cstring>", "output_lost", "output_error",
                      "note_lost_output", "errno", "std::cerr", "return 1;",
                      "// The reads are never checked")
            dialogue = ("#include <iostream>", "int main()", "std::cin", "std::cout <<",
                        "Anna luku", "Luvut olivat", "_answer = ", "return 0;",
                        "// std::endl writes the newline")
            for line in shown:
                text = line["text"]
                if text.strip() in ("", "{", "}"):
                    continue
                if any(part in text for part in report):
                    self.assertTrue(line["all"], f"not dimmed: {text!r}")
                if any(part in text for part in dialogue):
                    self.assertFalse(line["any"], f"dimmed: {text!r}")
            # The closing braces of the report's blocks are the report's.
            self.assertEqual([line["all"] for line in shown if line["text"] in ("    }", "    };")],
                             [True, True])
            # The reads' own elements are still there, outside the report.
            for number in range(1, read_count() + 1):
                self.assertEqual(Browser.get().execute_script("""
                    var statement = document.getElementById(arguments[0]);
                    return [statement.textContent.slice(0, 8),
                            statement.closest(".lost-output") !== null];""",
                    statement_id(number)), ["std::cin", False])
            # What the dimmed lines are, in Finnish: above the code, and
            # above each run of them of more than one line, in the page's
            # own text (the code's text is the file's, as above).
            self.assertEqual(
                element("source-note").text,
                "Himmennetyt rivit eivät kuulu ohjelman dialogiin eli sen kehotuksiin, "
                "lukemisiin ja lauseeseen: ne liittyvät ilmoitukseen, jonka ohjelma antaa "
                "lopuksi, jos sen tulostus ei mennyt perille.")
            # The note is the element's data-note, shown before it (Gecko
            # gives the ::before's content as "attr(data-note)").
            runs = Browser.get().execute_script("""
                return Array.from(document.querySelectorAll("#source .lost-output"),
                    function (run) {
                        return [run.textContent, run.getAttribute("data-note"),
                                getComputedStyle(run, "::before").content];
                    });""")
            self.assertTrue(runs)
            for text, note, shown in runs:
                if "\n" in text:
                    self.assertEqual(note, "Tulostusvirheen ilmoitus: ei kuulu dialogiin", text)
                    self.assertIn(shown, (f'"{note}"', "attr(data-note)"), text)
                else:
                    self.assertEqual([note, shown], [None, "none"], text)

    def test_a_page_whose_program_did_not_load_says_so_and_offers_no_new_run(self):
        # The unpacked folder without kysely.js: the page says which file,
        # and neither the button nor the line above the console's field
        # offers a run that could not start either.
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        unpacked = os.path.dirname(os.path.abspath(BrowserSession.page))
        for entry in os.listdir(unpacked):
            if entry != "kysely.js":
                shutil.copy(os.path.join(unpacked, entry), folder.name)
        Browser.open("about:blank")
        Browser.open("file://" + os.path.join(folder.name, "index.html"))
        wait_until(lambda: element("status").text.startswith("Ohjelma ei latautunut"),
                   "the status of a program that did not load")
        self.assertEqual(element("status").text,
                         "Ohjelma ei latautunut: tiedosto kysely.js puuttuu tai on rikki. Pura "
                         "verkkosivupaketti uudelleen ja avaa sivu sitten uudestaan.")
        self.assertFalse(element("run-again").is_displayed())
        self.assertFalse(element("waiting-read").is_displayed())
        # An example chosen there: the program asked for none of its lines,
        # so none is said to be left.
        Browser.click("#examples li:nth-child(1) button")
        wait_until(lambda: Browser.get().execute_script("return window.kyselyPage.runs;") == 2,
                   "the example's run")
        wait_until(lambda: element("status").text.startswith("Ohjelma ei latautunut"),
                   "the example's run not loaded")
        self.assertFalse(element("link-problem").is_displayed())
        Browser.open("about:blank")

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
        # another user reads and does not lock. libstdc++ comes from a copy
        # of this build's cache entry, as every build folder takes it (the
        # test libstdcxx_reproducible builds it again).
        entry = os.environ["DIALOGUE_LIBSTDCXX_ENTRY"]
        with second_build(self, os.environ["DIALOGUE_PRESET"], {"EM_FROZEN_CACHE": "1"},
                          cached=[entry] if entry else []) as (cpack_config, settings,
                                                                packages, log):
            if entry:
                self.assertRegex(log, "libstdc[+][+] from the cache: .*/"
                                 + re.escape(os.path.basename(entry)))
            again = make_package(cpack_config, packages, "ZIP", **settings)
            assert_same_release(self, package(), again)


if __name__ == "__main__":
    run_tests()
