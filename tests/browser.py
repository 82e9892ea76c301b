"""The page in a real browser: headless Chromium, driven by Selenium
(Debian's chromium, chromium-driver and python3-selenium), and a session
on it with the interface of dialogue.Session, so that the scenarios of the
pipe, terminal and console tests run on the page as they are.

  DIALOGUE_CHROMIUM      chromium
  DIALOGUE_CHROMEDRIVER  chromedriver
"""

import json
import os
import re
import tempfile
import unittest

from dialogue import PolledSession

# What the page's status line says (web/page.js).
WAITING = "Ohjelma odottaa syötettä: kirjoita vastaus ja paina Enter."
STOPPED = "Ohjelma keskeytettiin (Ctrl-C). Paina Enter, niin se käynnistyy uudelleen."
ENDED = re.compile(r"Ohjelma päättyi, paluuarvo (\d+)\. Paina Enter, niin se käynnistyy "
                   r"uudelleen\.")

# The terminal's lines, as xterm.js holds them, trailing blanks dropped.
SCREEN_SCRIPT = """
var buffer = window.kyselyPage.terminal.buffer.active, lines = [];
for (var i = 0; i < buffer.length; i++) lines.push(buffer.getLine(i).translateToString(true));
while (lines.length && lines[lines.length - 1] === "") lines.pop();
return lines;
"""


class Browser:
    """One headless Chromium for a test run, started when first needed."""

    driver = None
    _profile = None

    @classmethod
    def get(cls):
        if cls.driver is None:
            from selenium import webdriver
            from selenium.webdriver.chrome.service import Service
            cls._profile = tempfile.TemporaryDirectory()
            options = webdriver.ChromeOptions()
            options.binary_location = os.environ["DIALOGUE_CHROMIUM"]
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
                service=Service(os.environ["DIALOGUE_CHROMEDRIVER"]), options=options)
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
    """The page, opened anew from file://, typed into as a person types:
    key events into xterm.js's input. Its screen is the terminal's lines,
    each ended by "\\n", in UTF-8; a byte that is no UTF-8, such as the
    first of a two-byte letter, is drawn as nothing."""

    page = None  # the index.html to open

    def __init__(self, test):
        super().__init__(test, tempfile.TemporaryFile())  # a page has no stderr
        self.driver = Browser.get()
        self.driver.get("file://" + os.path.abspath(BrowserSession.page))
        from selenium.webdriver.common.by import By
        self.input = self.driver.find_element(By.CSS_SELECTOR, ".xterm-helper-textarea")
        self.status_line = self.driver.find_element(By.ID, "status")

    def shown(self, *lines):
        return b"".join(line.decode("utf-8", "ignore").encode() + b"\n" for line in lines)

    def type(self, text):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        keys = ActionChains(self.driver)
        for character in text.decode():
            if character == "\n":
                keys.send_keys(Keys.ENTER)
            elif character == "\x1b":
                keys.send_keys(Keys.ESCAPE)
            elif character == "\x7f":
                keys.send_keys(Keys.BACKSPACE)
            elif character < " ":
                keys.key_down(Keys.CONTROL).send_keys(chr(ord(character) + 96))
                keys.key_up(Keys.CONTROL)
            else:
                keys.send_keys(character)
        keys.perform()

    def end_input(self):
        self.type(b"\x04")  # Ctrl-D, at the start of a line

    def status(self):
        return self.status_line.text

    def _capture(self):
        lines = self.driver.execute_script(SCREEN_SCRIPT)
        return "".join(line + "\n" for line in lines).encode()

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
