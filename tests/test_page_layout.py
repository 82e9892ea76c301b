"""The page laid out for reading, in every engine: at every width from a
phone's to a desktop's no word broken across lines and nothing wider than
the window, the skipped bytes readable, the waiting statement and the
line in view; in a window 360 px wide no sideways scrolling and text
large enough; and axe-core's accessibility audit, wide and narrow. As on
a phone, in Chromium alone, through its DevTools protocol: touch, an
on-screen keyboard and an input method, and what a screen reader is
given.

  DIALOGUE_AXE  axe-core's axe.min.js

Run with the others by test_web_page.py, or alone with its environment.
"""

import os
import re
import unittest

from browser import STOPPED, WAITING, Browser, BrowserSession
from page import (NarrowWindow, element, opened_session, page_url, paste, reads, skip_unless,
                  statement_id, unpack, wait_until)
from program import PROMPTS, echo_sentence, expected_output, run_tests


def setUpModule():
    unpack()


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

    # 1280 px at 150 % zoom lays the page out 853 px wide; 320 px is the
    # narrowest phone.
    WIDTHS = (320, 360, 768, 853, 1024, 1100)
    RUNS = {"3.5, x": b"3.5\nx\n\n", "a": b"a\n", "120 bytes never read": b"a" + b"x" * 120 + b"\n"}
    # The texts that only a stopped run and a broken link show.
    BROKEN_LINK = "syote=%C3%28"

    def test_no_word_broken_and_nothing_wider_than_the_window(self):
        driver = Browser.get()

        def assert_legible():
            self.assertEqual(driver.execute_script(BROKEN_WORDS_SCRIPT), [])
            self.assertLessEqual(driver.execute_script(
                "return document.documentElement.scrollWidth;"),
                driver.execute_script("return window.innerWidth;"))

        try:
            for width in self.WIDTHS:
                self.narrow(width, 800)
                for name, typed in self.RUNS.items():
                    with self.subTest(width=width, run=name), opened_session(self) as session:
                        session.type(typed)
                        session.assert_ends()
                        assert_legible()
                with self.subTest(width=width, run="Ctrl-C"), opened_session(self) as session:
                    session.type(b"5\n")
                    session.expect(session.shown(PROMPTS[1]))
                    session.type(b"\x03")
                    wait_until(lambda: session.status() == STOPPED, "the stop")
                    assert_legible()
                with self.subTest(width=width, run="a broken link"):
                    Browser.open("about:blank")
                    Browser.open(page_url(self.BROKEN_LINK))
                    wait_until(lambda: element("status").text == WAITING, "the first wait")
                    self.assertTrue(element("link-problem").is_displayed())
                    assert_legible()
        finally:
            self.widen()

    def test_skipped_bytes_are_readable(self):
        with opened_session(self) as session:
            session.type(b"5\n3.14\n")
            session.expect(session.shown(PROMPTS[2]))
            # The strip is drawn once a frame, after the prompt.
            wait_until(lambda: Browser.get().execute_script(
                "return document.querySelector('#strip .skipped') !== null;"),
                "the strip's skipped byte")
            colours = Browser.get().execute_script("""
                var skipped = document.querySelector("#strip .skipped");
                var style = getComputedStyle(skipped);
                return [style.color, style.backgroundColor, style.opacity];""")
            self.assertEqual(colours[2], "1")
            self.assertGreaterEqual(contrast(colours[0], colours[1]), 3.0, colours)

    def test_the_lost_output_report_is_dimmed_and_readable(self):
        with opened_session(self):
            # Each text's colour and the background that it stands on: its
            # own, or the nearest one that its ancestors paint.
            colours = Browser.get().execute_script("""
                function background(element) {
                    for (; element; element = element.parentElement) {
                        var colour = getComputedStyle(element).backgroundColor;
                        if (!/^rgba\\(.*, 0\\)$|^transparent$/.test(colour)) return colour;
                    }
                    return "rgb(255, 255, 255)";
                }
                var source = document.getElementById("source");
                var report = source.querySelector(".lost-output");
                var noted = source.querySelector(".lost-output[data-note]");
                return {
                    code: [getComputedStyle(source).color, background(source)],
                    report: [getComputedStyle(report).color, background(report)],
                    note: [getComputedStyle(noted, "::before").color, background(source)],
                    opacity: getComputedStyle(report).opacity,
                };""")
            self.assertEqual(colours["opacity"], "1")
            code = contrast(*colours["code"])
            report = contrast(*colours["report"])
            self.assertGreaterEqual(report, 4.5, colours)
            self.assertGreaterEqual(contrast(*colours["note"]), 4.5, colours)
            self.assertLess(report, code, colours)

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
                    # The float read, the second, named by its variable.
                    self.assertIn(reads()[1]["variable"], element("waiting-read").text)
                    for element_id in ("line", "waiting-read") + (
                            (statement_id(2),) if width > 1000 else ()):
                        self.assertTrue(driver.execute_script(in_view, element_id), element_id)
        finally:
            self.widen()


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
                               ("textbox", "Syöterivi: kirjoita syöte ja paina Enter"),
                               ("button", "Päätä syöte (Ctrl\u2011D)"),
                               ("button", "Keskeytä (Ctrl\u2011C)")):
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
