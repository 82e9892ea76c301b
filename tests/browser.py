"""The page in a real browser: headless Chromium, driven by Selenium
(Debian's chromium, chromium-driver and python3-selenium), and a session
on it with the interface of session.Session, so that the scenarios of the
pipe, terminal and console tests run on the page as they are.

  DIALOGUE_CHROMIUM      chromium, where Browser.chromium is not set
  DIALOGUE_CHROMEDRIVER  chromedriver, where Browser.chromedriver is not set
"""

import json
import os
import re
import tempfile
import unittest

from session import PolledSession

# What the page's status line says (web/page.js).
WAITING = "Ohjelma odottaa syötettä. Kirjoita rivi ja paina Enter."
STOPPED = "Ohjelma keskeytettiin (Ctrl-C). Enter käynnistää sen uudelleen."
ENDED = re.compile(r"Ohjelma päättyi \(paluuarvo (\d+)\)\. Enter käynnistää sen uudelleen\.")

# The console's screen: the transcript, what the program wrote and the
# lines handed over to it, as a terminal shows them.
SCREEN_SCRIPT = "return document.getElementById('transcript').textContent;"


class Browser:
    """One headless Chromium for a test run, started when first needed."""

    driver = None
    _profile = None
    # The programs, for a script that starts the browser outside CTest.
    chromium = chromedriver = None

    @classmethod
    def get(cls):
        if cls.driver is None:
            from selenium import webdriver
            from selenium.webdriver.chrome.service import Service
            cls._profile = tempfile.TemporaryDirectory()
            options = webdriver.ChromeOptions()
            options.binary_location = cls.chromium or os.environ["DIALOGUE_CHROMIUM"]
            # No background connections of Chromium's own, which would
            # count as the page's; a profile of the test's own.
            for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                             "--disable-background-networking", "--disable-component-update",
                             "--disable-sync", "--window-size=1200,900",
                             f"--user-data-dir={cls._profile.name}"):
                options.add_argument(argument)
            if hasattr(os, "geteuid") and os.geteuid() == 0:
                # Chromium's sandbox does not start as root.
                options.add_argument("--no-sandbox")
            options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
            cls.driver = webdriver.Chrome(
                service=Service(cls.chromedriver or os.environ["DIALOGUE_CHROMEDRIVER"]),
                options=options)
            cls.driver.set_page_load_timeout(60)
            cls.driver.set_script_timeout(60)
            unittest.addModuleCleanup(cls.stop)
        return cls.driver

    @classmethod
    def stop(cls):
        if cls.driver is not None:
            cls.driver.quit()
            cls._profile.cleanup()
            cls.driver = cls._profile = None

    @classmethod
    def requests(cls):
        """The URLs that the pages asked for since the last call."""
        urls = []
        for entry in cls.get().get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    @classmethod
    def console(cls):
        """The console's messages since the last call."""
        return [entry["message"] for entry in cls.get().get_log("browser")]


class BrowserSession(PolledSession):
    """The page, from file://, typed into as a person types: key events
    into the console's text field. One page serves the sessions one after
    another: a new session stops the run that the last one left, if any,
    and starts the next through the page's run-again button, so that only
    the first session of a page loads it. Its screen is the console's
    transcript, in UTF-8, where a byte that is no UTF-8, such as the first
    of a two-byte letter, shows as U+FFFD; the line being typed is the
    field's (line())."""

    page = None  # the index.html to open
    # The page runs the program itself, with no emulator to wait for.
    wait_pause = 0.4

    def __init__(self, test, page=None):
        super().__init__(test, tempfile.TemporaryFile())  # a page has no stderr
        from selenium.webdriver.common.by import By
        self.driver = Browser.get()
        url = "file://" + os.path.abspath(page or BrowserSession.page)
        if self.driver.current_url != url:
            self.driver.get(url)
        else:
            # The buttons' own click handlers, as a click runs them.
            runs = self.driver.execute_script("""
                var stop = document.getElementById("stop");
                if (!stop.hidden) stop.click();
                document.getElementById("run-again").click();
                return window.kyselyPage.runs;""")
            if runs < 2:
                test.fail("the run-again button started no new run")
        self.field = self.driver.find_element(By.ID, "line")
        self.status_line = self.driver.find_element(By.ID, "status")

    def shown(self, *lines):
        return b"".join(line.decode("utf-8", "replace").encode() + b"\n" for line in lines)

    def type(self, text):
        """Key events for what a keyboard types; a control character that
        a text field takes no key for is committed as an on-screen
        keyboard commits text."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        keys = ActionChains(self.driver)
        pending = False
        for character in text.decode():
            if character == "\n":
                keys.send_keys(Keys.ENTER)
            elif character == "\x7f":
                keys.send_keys(Keys.BACKSPACE)
            elif character in "\x03\x04":  # Ctrl-C, Ctrl-D
                keys.key_down(Keys.CONTROL).send_keys(chr(ord(character) + 96))
                keys.key_up(Keys.CONTROL)
            elif character < " ":
                if pending:
                    keys.perform()
                    keys = ActionChains(self.driver)
                self.insert_text(character)
                pending = False
                continue
            else:
                keys.send_keys(character)
            pending = True
        if pending:
            keys.perform()

    def insert_text(self, text):
        """Text committed into the field, as an on-screen keyboard or an
        input method commits it: an input event, no key events."""
        self.driver.execute_cdp_cmd("Input.insertText", {"text": text})

    def line(self):
        """The line being typed, not yet handed over."""
        return self.field.get_property("value")

    def end_input(self):
        self.type(b"\x04")  # Ctrl-D, at the start of a line

    def status(self):
        return self.status_line.text

    def fail(self, what):
        super().fail(f"{what}\nthe status line: {self.status()!r}")

    def _capture(self):
        return self.driver.execute_script(SCREEN_SCRIPT).encode()

    def _status(self):
        match = ENDED.fullmatch(self.status())
        return int(match.group(1)) if match else None

    def assert_waiting(self):
        super().assert_waiting()
        # What no console shows and the page does: that a read waits.
        self.test.assertEqual(self.status(), WAITING, self.screen)

    def output(self):
        """The bytes that the program wrote in this run."""
        return bytes(self.driver.execute_script("return window.kyselyPage.output;"))
