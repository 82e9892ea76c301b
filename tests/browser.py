"""The page in a real browser, in one of three engines, and a session on
it with the interface of session.Session, so that the scenarios of the
pipe, terminal and console tests run on the page as they are.

  chromium  Blink: Debian's chromium, headless, driven by chromium-driver
            through Selenium (python3-selenium)
  webkit    WebKit, as on every iPad: WebKitGTK's MiniBrowser, driven by
            WebKitWebDriver (webkit2gtk-driver) through Selenium; it has no
            headless mode, so it runs on an X server such as xvfb-run's
  gecko     Gecko: Debian's firefox-esr, headless, over WebDriver BiDi,
            which puppeteer-core (tests/node, from npm) speaks; Debian has
            no geckodriver. node runs tests/node/gecko-bridge.js, and
            GeckoDriver below makes the same few WebDriver calls through it

The engine is Browser.engine, or DIALOGUE_BROWSER where that is not set
(chromium where neither is). Each engine's programs, where the Browser
attributes of the same name are not set:

  DIALOGUE_CHROMIUM, DIALOGUE_CHROMEDRIVER   chromium
  DIALOGUE_MINIBROWSER, DIALOGUE_WEBKITWEBDRIVER   webkit
  DIALOGUE_FIREFOX, DIALOGUE_NODE   gecko
"""

import atexit
import inspect
import json
import os
import re
import subprocess
import tempfile
import warnings

from program import ENDS_WITHIN
from session import PolledSession

# What the page's status line says (web/page.js), and after a run, above
# the console's line, how to run again.
WAITING = "Ohjelma odottaa syötettä. Kirjoita rivi ja paina Enter."
STOPPED = "Ohjelma keskeytettiin (Ctrl\u2011C)."
ENDED = re.compile(r"Ohjelma päättyi \(paluuarvo (\d+)\)\.")
AGAIN = ("Kirjoita rivi ja paina Enter, niin ohjelma käynnistyy uudelleen ja rivistä tulee sen "
         "ensimmäinen vastaus.")

# The console's screen: the transcript, what the program wrote and the
# lines handed over to it, as a terminal shows them.
SCREEN_SCRIPT = "return document.getElementById('transcript').textContent;"

NODE_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node")

# MiniBrowser's toolbar keeps its window at least 447 px wide, unless GTK's
# style lets it shrink as a phone's screen is narrower.
MINIBROWSER_GTK_CSS = "* { min-width: 0; min-height: 0; padding: 0; margin: 0; border-width: 0; }\n"

# What the page's own problems are: errors, unhandled rejections and what
# its Content-Security-Policy blocked, gathered in the page, since WebKit's
# and Gecko's drivers give no browser log.
PROBLEMS_SCRIPT = """
    if (!window.pageProblems) {
        window.pageProblems = [];
        window.addEventListener("error", function (event) {
            window.pageProblems.push("error: " + event.message);
        });
        window.addEventListener("unhandledrejection", function (event) {
            window.pageProblems.push("unhandled rejection: " + event.reason);
        });
        document.addEventListener("securitypolicyviolation", function (event) {
            window.pageProblems.push("blocked by " + event.violatedDirective + ": " +
                                     event.blockedURI);
        });
    }"""


def setting(attribute, variable):
    return attribute or os.environ[variable]


class GeckoElement:
    """An element of the page, found by its id, for GeckoDriver."""

    def __init__(self, driver, element_id):
        self.driver = driver
        self.id = element_id

    def _look(self, expression, *args):
        return self.driver.execute_script(
            "var element = document.getElementById(arguments[0]);"
            "if (!element) throw new Error('no element #' + arguments[0]);"
            "return " + expression + ";", self.id, *args)

    def click(self):
        self.driver.bridge("click", "#" + self.id)

    def is_displayed(self):
        return self._look("element.getClientRects().length > 0 &&"
                          " getComputedStyle(element).visibility !== 'hidden'")

    def get_attribute(self, name):
        return self._look("element.getAttribute(arguments[1])", name)

    def get_property(self, name):
        return self._look("element[arguments[1]]", name)

    @property
    def text(self):
        return self._look("element.innerText")


class GeckoDriver:
    """Firefox through tests/node/gecko-bridge.js: the WebDriver calls
    that the page's tests make, by the names of Selenium's."""

    def __init__(self, firefox, node, profile):
        self.process = subprocess.Popen(
            [node, os.path.join(NODE_FOLDER, "gecko-bridge.js"), firefox, profile],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self._answer("Firefox's start")

    def _answer(self, what):
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError(f"the Gecko bridge ended during {what}"
                                 f" (status {self.process.wait()})")
        reply = json.loads(line)
        if "error" in reply:
            raise AssertionError(f"Gecko, {what}: {reply['error']}")
        return reply["value"]

    def bridge(self, op, *args):
        self.process.stdin.write(json.dumps({"op": op, "args": list(args)}) + "\n")
        self.process.stdin.flush()
        return self._answer(op)

    def get(self, url):
        self.bridge("open", url)

    @property
    def current_url(self):
        return self.bridge("url")

    def execute_script(self, script, *args):
        return self.bridge("script", script, list(args))

    def execute_async_script(self, script, *args):
        return self.bridge("asyncScript", script, list(args))

    def find_element(self, by, element_id):
        assert by == "id", by
        return GeckoElement(self, element_id)

    def set_window_size(self, width, height):
        self.bridge("viewport", width, height)

    def keys(self, actions):
        self.bridge("keys", [list(action) for action in actions])

    def quit(self):
        try:
            self.process.stdin.write(json.dumps({"op": "quit", "args": []}) + "\n")
            self.process.stdin.close()
            self.process.wait(ENDS_WITHIN)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


def start_chromium(profile):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = setting(Browser.chromium, "DIALOGUE_CHROMIUM")
    # No background connections of Chromium's own, which would count as
    # the page's; a profile of the test's own.
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1200,900",
                     f"--user-data-dir={profile}"):
        options.add_argument(argument)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        # Chromium's sandbox does not start as root.
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    return webdriver.Chrome(
        service=Service(setting(Browser.chromedriver, "DIALOGUE_CHROMEDRIVER")),
        options=options)


def start_webkit(profile):
    from selenium import webdriver
    # GTK's style from a configuration folder of the test's own.
    os.makedirs(os.path.join(profile, "gtk-3.0"))
    with open(os.path.join(profile, "gtk-3.0", "gtk.css"), "w") as file:
        file.write(MINIBROWSER_GTK_CSS)
    os.environ["XDG_CONFIG_HOME"] = profile
    options = webdriver.WebKitGTKOptions()
    # The driver answers "Failed to match capabilities" to a browser
    # without --automation; an option that MiniBrowser does not know makes
    # it hang, so the start has a bound (the driver's own, 20 s).
    options.binary_location = os.environ["DIALOGUE_MINIBROWSER"]
    options.add_argument("--automation")
    driver_program = os.environ["DIALOGUE_WEBKITWEBDRIVER"]
    # Selenium 4.8 (Debian 12) takes the driver's path, 4.24 (13) a Service.
    if "service" in inspect.signature(webdriver.WebKitGTK).parameters:
        from selenium.webdriver.webkitgtk.service import Service
        driver = webdriver.WebKitGTK(options=options, service=Service(driver_program))
    else:
        with warnings.catch_warnings():
            # 4.8 warns of the capabilities that it passes on itself.
            warnings.simplefilter("ignore", DeprecationWarning)
            driver = webdriver.WebKitGTK(options=options, executable_path=driver_program)
    driver.set_window_size(1200, 900)
    return driver


def start_gecko(profile):
    return GeckoDriver(os.environ["DIALOGUE_FIREFOX"], os.environ["DIALOGUE_NODE"], profile)


STARTERS = {"chromium": start_chromium, "webkit": start_webkit, "gecko": start_gecko}

# The keys of a key action (web/page.js's names, KeyboardEvent.key) as
# Selenium gives them.
SELENIUM_KEYS = {"Enter": "ENTER", "Backspace": "BACKSPACE", "Control": "CONTROL",
                 "Tab": "TAB", "Shift": "SHIFT", "Escape": "ESCAPE"}


class Browser:
    """One browser for a test run, started when first needed and quit as
    the run's process ends: the page's test modules, run together
    (test_web_page.py), share it, as one run of the page's tests."""

    engine = None
    driver = None
    _profile = None
    # The programs, for a script that starts the browser outside CTest.
    chromium = chromedriver = None

    @classmethod
    def name(cls):
        return cls.engine or os.environ.get("DIALOGUE_BROWSER", "chromium")

    @classmethod
    def get(cls):
        if cls.driver is None:
            cls._profile = tempfile.TemporaryDirectory()
            cls.driver = STARTERS[cls.name()](cls._profile.name)
            if cls.name() != "gecko":
                cls.driver.set_page_load_timeout(60)
                cls.driver.set_script_timeout(60)
            atexit.register(cls.stop)
        return cls.driver

    @classmethod
    def stop(cls):
        if cls.driver is not None:
            cls.driver.quit()
            cls._profile.cleanup()
            cls.driver = cls._profile = None

    @classmethod
    def keys(cls, actions):
        """Key actions, as a keyboard makes them: ("press", key),
        ("down", key), ("up", key) and ("type", text)."""
        driver = cls.get()
        if isinstance(driver, GeckoDriver):
            driver.keys(actions)
            return
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        chain = ActionChains(driver)
        for kind, key in actions:
            key = getattr(Keys, SELENIUM_KEYS[key]) if key in SELENIUM_KEYS else key
            {"press": chain.send_keys, "type": chain.send_keys,
             "down": chain.key_down, "up": chain.key_up}[kind](key)
        chain.perform()

    @classmethod
    def click(cls, selector):
        """A click on the first element that a CSS selector finds."""
        driver = cls.get()
        if isinstance(driver, GeckoDriver):
            driver.bridge("click", selector)
        else:
            driver.find_element("css selector", selector).click()

    @classmethod
    def open(cls, url):
        """Opens url, and gathers the page's problems from then on."""
        cls.get().get(url)
        cls.get().execute_script(PROBLEMS_SCRIPT)

    @classmethod
    def problems(cls):
        """The page's errors and blocked requests since it was opened."""
        return cls.get().execute_script("return window.pageProblems || [];")

    @classmethod
    def requests(cls):
        """The URLs that the pages asked for since the last call, as
        Chromium's log gives them."""
        urls = []
        for entry in cls.get().get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    @classmethod
    def console(cls):
        """The console's messages since the last call, as Chromium's log
        gives them."""
        return [entry["message"] for entry in cls.get().get_log("browser")]


def only_in(*engines, why=None):
    """For a test of what only these engines' drivers can do, or of what
    no engine changes (why says so)."""
    def decorate(test):
        def run(self, *args):
            if Browser.name() not in engines:
                self.skipTest(why or f"only {' and '.join(engines)}'s driver does this")
            return test(self, *args)
        run.__name__ = test.__name__
        run.__doc__ = test.__doc__
        return run
    return decorate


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

    def __init__(self, test, page=None, library=None):
        """The page's default library, or the library of that value
        ("libc++"), as a link chooses it."""
        super().__init__(test, tempfile.TemporaryFile())  # a page has no stderr
        self.driver = Browser.get()
        url = "file://" + os.path.abspath(page or BrowserSession.page)
        if library is not None:
            url += "#kirjasto=" + library
        if self.driver.current_url != url:
            if library is not None:
                # A new page, not a fragment's navigation, whose run would
                # start after the last page's prompt was seen.
                Browser.open("about:blank")
            Browser.open(url)
        else:
            # The buttons' own click handlers, as a click runs them, with
            # the link's library chosen again, whatever an earlier session
            # chose.
            runs = self.driver.execute_script("""
                var choice = document.getElementById("library");
                choice.value = arguments[0] || choice.options[0].value;
                var stop = document.getElementById("stop");
                if (!stop.hidden) stop.click();
                document.getElementById("run-again").click();
                return window.kyselyPage.runs;""", library)
            if runs < 2:
                test.fail("the run-again button started no new run")
        self.field = self.driver.find_element("id", "line")
        self.status_line = self.driver.find_element("id", "status")

    def shown(self, *lines):
        return b"".join(line.decode("utf-8", "replace").encode() + b"\n" for line in lines)

    def type(self, text):
        """Key events for what a keyboard types; a control character that
        a text field takes no key for is committed as an on-screen
        keyboard commits text."""
        actions = []
        for character in text.decode():
            if character == "\n":
                actions.append(("press", "Enter"))
            elif character == "\x7f":
                actions.append(("press", "Backspace"))
            elif character in "\x03\x04":  # Ctrl-C, Ctrl-D
                actions += [("down", "Control"), ("press", chr(ord(character) + 96)),
                            ("up", "Control")]
            elif character < " ":
                if actions:
                    Browser.keys(actions)
                    actions = []
                self.insert_text(character)
            else:
                actions.append(("type", character))
        if actions:
            Browser.keys(actions)

    def insert_text(self, text):
        """Text committed into the field, as an on-screen keyboard or an
        input method commits it: an input event, no key events. Chromium's
        driver commits it as its own input does; elsewhere the editing
        command that such a commit runs."""
        if Browser.name() == "chromium":
            self.driver.execute_cdp_cmd("Input.insertText", {"text": text})
        else:
            self.driver.execute_script(
                "document.getElementById('line').focus();"
                "document.execCommand('insertText', false, arguments[0]);", text)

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
