"""The page's workbench, in every engine: the console, the table of reads
and the code in one view. On a desktop's screen, at every step of a run,
the status line, the console's line, every row of the table and the
statement that waits are in the window without scrolling, and the
console stays where it is; on a phone's, the table directly under the
console's buttons, and every control large enough for a finger. And the
keys always at the console: after each control, the next key is the
program's.

Run with the others by test_web_page.py, or alone with its environment.
"""

import unittest

from browser import ENDED, WAITING, Browser
from page import NarrowWindow, element, opened_session, page_url, unpack, wait_until
from program import PROMPTS, run_tests


def setUpModule():
    unpack()

# Where each part of the workbench is in the window, in CSS px: its top and
# bottom; the statement that waits only while a read waits. The window's
# scroll, its height, and how far the page's top lies above the window's.
BOXES_SCRIPT = """
    function box(element) {
        var rect = element.getBoundingClientRect();
        return [rect.top, rect.bottom];
    }
    var waiting = document.querySelector("#source [aria-current]");
    return {
        scrolled: window.scrollY,
        height: window.innerHeight,
        status: box(document.getElementById("status")),
        console: box(document.getElementById("console")),
        line: box(document.getElementById("line")),
        rows: Array.from(document.querySelectorAll("#reads tbody tr")).map(box),
        statement: waiting ? box(waiting) : null,
        statementBox: box(document.getElementById("source")),
        state: document.getElementById("status").textContent,
        output: window.kyselyPage.output.length,
    };"""


class WorkbenchInViewTest(unittest.TestCase, NarrowWindow):
    """Each run typed a part at each of its waits, at each width, the
    window never scrolled."""

    WINDOWS = ((1280, 800), (1100, 800), (1024, 768))
    RUNS = {"5, 3.14, x": (b"5\n", b"3.14\n", b"x\n", b"\n"), "a": (b"a\n",),
            "7 2.5 q": (b"7 2.5 q\n", b"\n")}

    def assert_in_view(self, boxes, where):
        self.assertEqual(boxes["scrolled"], 0, where)
        parts = [("the status line", boxes["status"]), ("the line", boxes["line"])]
        parts += [(f"row {number}", row) for number, row in enumerate(boxes["rows"], 1)]
        if boxes["state"] == WAITING:
            self.assertIsNotNone(boxes["statement"], where)
            # In view in the window, and inside the code's own box.
            parts.append(("the waiting statement", boxes["statement"]))
            self.assertGreaterEqual(boxes["statement"][0], boxes["statementBox"][0], where)
            self.assertLessEqual(boxes["statement"][1], boxes["statementBox"][1], where)
        for name, (top, bottom) in parts:
            self.assertGreaterEqual(top, 0, f"{name}, {where}")
            self.assertLessEqual(bottom, boxes["height"], f"{name}, {where}")

    def test_the_table_and_the_waiting_statement_in_view_while_typing(self):
        driver = Browser.get()
        try:
            for width, height in self.WINDOWS:
                self.narrow(width, height)
                for name, parts in self.RUNS.items():
                    with self.subTest(width=width, run=name), opened_session(self) as session:
                        before = driver.execute_script(BOXES_SCRIPT)
                        first_top = before["console"][0]
                        for step, part in enumerate(parts):
                            where = f"{width} x {height}, {name}, before part {step + 1}"
                            self.assert_in_view(before, where)
                            self.assertEqual(before["console"][0], first_top, where)
                            session.type(part)

                            def next_step():
                                now = driver.execute_script(BOXES_SCRIPT)
                                return ((now["state"] == WAITING or ENDED.fullmatch(now["state"]))
                                        and (now["output"], now["state"])
                                        != (before["output"], before["state"])) and now

                            wait_until(next_step, "the next wait or the end")
                            before = driver.execute_script(BOXES_SCRIPT)
                        session.assert_ends()
                        after = driver.execute_script(BOXES_SCRIPT)
                        where = f"{width} x {height}, {name}, at the end"
                        self.assert_in_view(after, where)
                        # The console has not moved since the first prompt.
                        self.assertEqual(after["console"][0], first_top, where)
        finally:
            self.widen()


class PhoneWorkbenchTest(unittest.TestCase, NarrowWindow):
    """A phone's screen, 360 x 740: the table directly under the console's
    buttons, nothing between them, and every control at least 44 x 44."""

    # What lies on the page between the bottom of the console's buttons
    # and the top of the table: every element shown there that is neither
    # inside one of them nor holds one of them.
    BETWEEN_SCRIPT = """
        var buttons = document.getElementById("buttons").getBoundingClientRect();
        var table = document.getElementById("reads");
        var top = table.getBoundingClientRect().top;
        var between = [];
        document.querySelectorAll("body *").forEach(function (element) {
            var rect = element.getBoundingClientRect();
            if (rect.width === 0 || rect.height === 0 || element.contains(table) ||
                table.contains(element) || element.closest("#buttons") ||
                element.contains(document.getElementById("buttons"))) {
                return;
            }
            if (rect.top >= buttons.bottom - 1 && rect.bottom <= top + 1) {
                between.push(element.tagName + "#" + element.id);
            }
        });
        return [between, top - buttons.bottom];"""

    # Every control shown but the console's line, whose target is the
    # whole console box (a tap anywhere on it puts the focus there); the
    # links inside sentences are text, not controls.
    SMALL_CONTROLS_SCRIPT = """
        return Array.from(document.querySelectorAll("button, select, input:not(#line)"))
            .filter(function (control) {
                var rect = control.getBoundingClientRect();
                return rect.width > 0 && (rect.width < 44 || rect.height < 44);
            }).map(function (control) {
                var rect = control.getBoundingClientRect();
                return control.id + " " + Math.round(rect.width) + " x " + Math.round(rect.height);
            });"""

    def test_the_table_follows_the_console_and_controls_are_large_enough(self):
        driver = Browser.get()
        try:
            self.narrow(360, 740)
            with opened_session(self) as session:
                between, gap = driver.execute_script(self.BETWEEN_SCRIPT)
                self.assertEqual(between, [])
                self.assertLess(gap, 24)  # the margins alone
                self.assertEqual(driver.execute_script(self.SMALL_CONTROLS_SCRIPT), [])
                top = driver.execute_script(BOXES_SCRIPT)["console"][0]
                session.type(b"a\n")
                session.assert_ends()
                # The buttons after the end: the same checks, and the
                # console where it was.
                self.assertEqual(driver.execute_script(self.BETWEEN_SCRIPT)[0], [])
                self.assertEqual(driver.execute_script(self.SMALL_CONTROLS_SCRIPT), [])
                self.assertEqual(driver.execute_script(BOXES_SCRIPT)["console"][0], top)
        finally:
            self.widen()


def focused():
    return Browser.get().execute_script("return document.activeElement.id;")


class KeysAtTheConsoleTest(unittest.TestCase):
    """After each control the focus is in the console's line, so that the
    next key is the program's; Shift+Tab leaves the line backwards, and
    its description says how to leave it forwards."""

    def blur(self):
        Browser.get().execute_script("document.activeElement.blur();")
        self.assertNotEqual(focused(), "line")

    def test_a_library_chosen_with_the_mouse_then_a_letter_typed(self):
        driver = Browser.get()
        with opened_session(self) as session:
            # What a choice with the mouse leaves: the choice focused, its
            # value changed, its change event fired.
            driver.execute_script("""
                var choice = document.getElementById("library");
                choice.focus();
                choice.value = "libc++";
                choice.dispatchEvent(new Event("change", { bubbles: true }));""")
            self.assertEqual(focused(), "line")
            wait_until(lambda: session.status() == WAITING, "the new run's wait")
            session.type(b"g\n")
            session.assert_ends()
            self.assertEqual(element("library").get_property("value"), "libc++")
            self.assertEqual(driver.execute_script(
                "return document.querySelector('#reads tbody tr').dataset.taken;"), "")
            self.assertIn("\ng\n", driver.execute_script(
                "return document.getElementById('transcript').textContent;"))

    def test_after_each_control_the_next_key_is_the_programs(self):
        driver = Browser.get()
        clicks = {"an example": "#examples li:nth-child(1) button",
                  "Ctrl-D's button": "#end-input", "Ctrl-C's button": "#stop",
                  "the run-again button": "#run-again"}
        for name, selector in clicks.items():
            with self.subTest(name), opened_session(self):
                if selector == "#run-again":
                    driver.execute_script("document.getElementById('stop').click();")
                self.blur()
                Browser.click(selector)
                self.assertEqual(focused(), "line")
                Browser.keys([("type", "7")])
                self.assertEqual(element("line").get_property("value"), "7")
        with self.subTest("a link opened"), opened_session(self):
            self.blur()
            driver.execute_script("location.hash = arguments[0];", "syote=5%0A")
            wait_until(lambda: focused() == "line", "the focus in the line")
            Browser.keys([("type", "7")])
            self.assertEqual(element("line").get_property("value"), "7")
        for name, key in (("Ctrl-C", "c"), ("Ctrl-D", "d")):
            with self.subTest(name), opened_session(self):
                Browser.keys([("down", "Control"), ("press", key), ("up", "Control")])
                self.assertEqual(focused(), "line")
        with self.subTest("the page's address, as a learner opens it"):
            Browser.open("about:blank")
            Browser.open(page_url())
            wait_until(lambda: element("status").text == WAITING, "the first wait")
            self.assertEqual(focused(), "line")

    def test_a_columns_name_leads_to_its_explanation_and_the_run_goes_on(self):
        driver = Browser.get()
        for link in ("#reads thead a[href='#explained-left']", "#to-explanations a"):
            with self.subTest(link), opened_session(self) as session:
                session.type(b"5\n")
                session.expect(session.shown(PROMPTS[1]))
                before = driver.execute_script(
                    "return [window.kyselyPage.runs, location.href, window.kyselyPage.output];")
                target = driver.execute_script(
                    "return document.querySelector(arguments[0]).getAttribute('href').slice(1);",
                    link)
                Browser.click(link)
                wait_until(lambda: driver.execute_script("""
                    var rect = document.getElementById(arguments[0]).getBoundingClientRect();
                    return rect.bottom > 0 && rect.top < window.innerHeight;""", target),
                    "the explanation in view")
                self.assertEqual(driver.execute_script(
                    "return [window.kyselyPage.runs, location.href, window.kyselyPage.output];"),
                    before)
                self.assertFalse(element("link-problem").is_displayed())
                self.assertEqual(session.status(), WAITING)

    def test_shift_tab_leaves_the_line_and_its_description_says_how(self):
        driver = Browser.get()
        with opened_session(self):
            driver.execute_script("document.getElementById('line').focus();")
            Browser.keys([("down", "Shift"), ("press", "Tab"), ("up", "Shift")])
            self.assertNotEqual(focused(), "line")
            self.assertEqual(element("line").get_property("value"), "")
            described = driver.execute_script("""
                return document.getElementById("line").getAttribute("aria-describedby")
                    .split(" ").map(function (id) {
                        return document.getElementById(id).textContent; }).join(" ");""")
            described = " ".join(described.split())
            for words in ("Esc ja sitten Tab", "Shift+Tab"):
                self.assertIn(words, described)


if __name__ == "__main__":
    run_tests()
