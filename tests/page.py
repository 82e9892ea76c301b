"""What the page's test modules share: the page as a learner gets it, the
web ZIP made by CPack and unpacked once for a test run; the program's
list of reads and writes, as the page's build wrote it into the page;
and the few steps that every module takes on the page.

Nothing is read from the environment until a module's setUpModule calls
unpack():

  DIALOGUE_VERSION  the release's version, in the ZIP's name
  DIALOGUE_CPACK, DIALOGUE_CPACK_CONFIG  cpack and the build's configuration
  DIALOGUE_CHECKED_PROGRAM  kysely.js built with -sASSERTIONS
  DIALOGUE_CHECKED_LIBCXX_PROGRAM  the same of kysely-libcxx.js, libc++'s
  DIALOGUE_PAGE_LIBRARIES  the page's libraries, "libstdc++ 12,libc++ 13",
                            its default first
"""

import atexit
import json
import os
import shutil
import tempfile
import time
import unittest
import zipfile
from html.parser import HTMLParser

from browser import Browser, BrowserSession, only_in
from packages import make_package
from program import ENDS_WITHIN, PROMPTS


# What unpack() made, for the rest of the run.
_made = {}


def version():
    return os.environ["DIALOGUE_VERSION"]


def name():
    """The ZIP's name without .zip, which is also its folder's."""
    return f"kysely-{version()}-web"


def unpack():
    """Makes the web ZIP and unpacks it, once for the test run however many
    modules ask; the page opened from then on is its index.html. The same
    page is also copied around the checked program (checked_page())."""
    if _made:
        return
    folder = tempfile.TemporaryDirectory()
    atexit.register(folder.cleanup)
    made = make_package(os.environ["DIALOGUE_CPACK_CONFIG"], folder.name, "ZIP")
    unpacked = os.path.join(folder.name, "unpacked")
    with zipfile.ZipFile(made) as archive:
        archive.extractall(unpacked)
    checked = os.path.join(folder.name, "checked")
    shutil.copytree(os.path.join(unpacked, name()), checked)
    shutil.copy(os.environ["DIALOGUE_CHECKED_PROGRAM"], os.path.join(checked, "kysely.js"))
    shutil.copy(os.environ["DIALOGUE_CHECKED_LIBCXX_PROGRAM"],
                os.path.join(checked, "kysely-libcxx.js"))
    _made.update(package=made, checked_page=os.path.join(checked, "index.html"))
    BrowserSession.page = os.path.join(unpacked, name(), "index.html")


def package():
    """The web ZIP, as CPack made it."""
    return _made["package"]


def checked_page():
    """The page around the program built with Emscripten's run-time checks."""
    return _made["checked_page"]


def libraries():
    """The page's libraries, (value, major version) each, its default
    first: [("libstdc++", 12), ("libc++", 13)]."""
    listed = []
    for entry in os.environ["DIALOGUE_PAGE_LIBRARIES"].split(","):
        value, major = entry.split()
        listed.append((value, int(major)))
    return listed


def page_url(fragment=""):
    return "file://" + os.path.abspath(BrowserSession.page) + (f"#{fragment}" if fragment else "")


class _DataBlock(HTMLParser):
    """The text of the <script> element of one id."""

    def __init__(self, element_id):
        super().__init__()
        self.element_id = element_id
        self.inside = False
        self.text = None

    def handle_starttag(self, tag, attrs):
        if tag == "script" and dict(attrs).get("id") == self.element_id:
            self.inside = True
            self.text = ""

    def handle_endtag(self, tag):
        if tag == "script":
            self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.text += data


class _Loaded(HTMLParser):
    """The files that a page loads: its scripts' and style sheets', and
    the program of each library that it offers."""

    def __init__(self):
        super().__init__()
        self.files = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "script" and "src" in attrs:
            self.files.append(attrs["src"])
        elif tag == "link" and attrs.get("rel") == "stylesheet":
            self.files.append(attrs["href"])
        elif tag == "option" and "data-script" in attrs and attrs["data-script"] not in self.files:
            self.files.append(attrs["data-script"])


def page_files():
    """The files of the page in the ZIP's folder: index.html and what it
    loads."""
    loaded = _Loaded()
    with open(BrowserSession.page, encoding="utf-8") as file:
        loaded.feed(file.read())
    return ["index.html"] + loaded.files


def program_list():
    """The program's reads and writes in its order, as the page's build
    found them in src/main.cpp and wrote them into index.html's data block
    #program-list: {"read": statement, "formatted": bool[, "variable"]} or
    {"write": [parts]}."""
    if "program_list" not in _made:
        block = _DataBlock("program-list")
        with open(BrowserSession.page, encoding="utf-8") as file:
            block.feed(file.read())
        if block.text is None:
            raise AssertionError(f"{BrowserSession.page} has no #program-list")
        _made["program_list"] = json.loads(block.text)
    return _made["program_list"]


def reads():
    """The program's reads, in its order: the rows of the table of reads,
    numbered from 1 as the page numbers them."""
    return [entry for entry in program_list() if "read" in entry]


def read_count():
    return len(reads())


def read_name(number):
    """How the table's row of read `number` names it: its statement
    without the ";"."""
    return reads()[number - 1]["read"].removesuffix(";")


def statement_id(number):
    """The id of read `number`'s statement in the code shown."""
    if not 1 <= number <= read_count():
        raise AssertionError(f"the program has no read {number}, only {read_count()}")
    return f"statement-{number}"


def wait_until(condition, what):
    deadline = time.monotonic() + ENDS_WITHIN
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} did not happen within {ENDS_WITHIN} s")
        time.sleep(0.05)


def opened_session(test, library=None):
    """A session on the page, its first prompt shown; with the default
    library, or with the library of that value, as a link chooses it."""
    session = BrowserSession(test, library=library)
    session.expect(session.shown(PROMPTS[0]))
    return session


def element(element_id):
    return Browser.get().find_element("id", element_id)


def once(test):
    """For a test whose outcome no engine changes: it runs in Chromium."""
    return only_in("chromium", why="the engine changes nothing of it: it runs in Chromium")(test)


def skip_unless(engines, why):
    """For a class of tests that run in these engines only."""
    if Browser.name() not in engines:
        raise unittest.SkipTest(why)


def paste(text):
    """A paste into the console's field from the clipboard, as a person
    pastes: the text copied with Ctrl-C from a text area that the test
    adds to the page and takes away, then Ctrl-V in the field. (Firefox
    ignores the clipboardData of a synthetic paste event.)"""
    driver = Browser.get()
    driver.execute_script("""
        var area = document.createElement("textarea");
        area.id = "clipboard-source";
        area.value = arguments[0];
        document.body.appendChild(area);
        area.focus();
        area.select();""", text)
    Browser.keys([("down", "Control"), ("press", "c"), ("up", "Control")])
    driver.execute_script("document.getElementById('clipboard-source').remove();"
                          "document.getElementById('line').focus();")
    Browser.keys([("down", "Control"), ("press", "v"), ("up", "Control")])


class NarrowWindow:
    """Tests in a window as narrow as a phone's screen, the page laid out
    anew in it; the window as it was after them."""

    @classmethod
    def narrow(cls, width, height=740):
        """The page in a window whose inside, where the page is laid out,
        is width x height CSS px: the window's own frame and bars, if it
        has any, added."""
        driver = Browser.get()

        def sizes():
            return driver.execute_script("return [[window.innerWidth, window.innerHeight], "
                                         "[window.outerWidth, window.outerHeight]];")

        # A window takes its new size a moment after it is asked to
        # (WebKit's), and may keep a smallest size of its own (Chromium's):
        # each size is measured once it has changed and stays.
        def resize(outer_width, outer_height):
            before = sizes()
            driver.set_window_size(outer_width, outer_height)
            wait_until(lambda: sizes() != before or [outer_width, outer_height] in before,
                       "the window's new size")
            steady = [sizes()]

            def stays():
                time.sleep(0.1)
                steady.append(sizes())
                return steady[-1] == steady[-2]
            wait_until(stays, "the window's size to stay")
            return steady[-1]

        # Where the inside is short of the size, the window is made larger by
        # the difference, from the size asked for (Chromium's outside may
        # be wider than asked, its inside as asked).
        inside, outside = resize(width, height)
        if inside != [width, height]:
            resize(width if inside[0] == width else outside[0] + width - inside[0],
                   height if inside[1] == height else outside[1] + height - inside[1])
        Browser.open("file://" + os.path.abspath(BrowserSession.page))

    @classmethod
    def widen(cls):
        Browser.get().set_window_size(1200, 900)
        Browser.open("about:blank")
