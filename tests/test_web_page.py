"""The page, as a learner opens it: the web ZIP made by CPack, unpacked,
index.html opened from file:// in a browser of one of three engines
(browser.py: Chromium, WebKit, Gecko), and typed into with key events.
The tests are in a module for each concern, run here one after another
in one browser, on the one ZIP that page.py makes for the run:

  test_page_waits.py     the scenarios of the pipe, terminal and console
                         tests and a wait inside a number, on the released
                         program and on the one with Emscripten's run-time
                         checks; the batch and float tables
  test_page_reads.py     the table of reads, and what it says in words
  test_page_examples.py  the inputs worth trying, links that replay a run,
                         broken links
  test_page_libraries.py the two libraries: the choice, its link, and the
                         other library's sentence under the console
  test_page_layout.py    legible at every width, a window 360 px wide,
                         axe-core's audit, a phone's touch and keyboards
                         and a screen reader
  test_page_shipped.py   what the ZIP holds, typing, pasting, Ctrl-C and
                         Ctrl-D, running again, the code shown, the
                         Content-Security-Policy, the ZIP made again
                         elsewhere; last, since its last test reads
                         Chromium's log of every page the others opened

What only Chromium's driver can do runs in Chromium alone, and what no
engine changes runs once, in Chromium. Each module also runs alone, in
the same environment:

  DIALOGUE_CPACK, DIALOGUE_CPACK_CONFIG  cpack and the build's configuration
  DIALOGUE_VERSION  the release's version
  DIALOGUE_PRESET   the configure preset of the build
  DIALOGUE_CHECKED_PROGRAM  kysely.js built with -sASSERTIONS
  DIALOGUE_CHECKED_LIBCXX_PROGRAM  the same of kysely-libcxx.js
  DIALOGUE_PAGE_LIBRARIES  the page's libraries, "libstdc++ 12,libc++ 13"
  DIALOGUE_AXE      axe-core's axe.min.js
  and what browser.py and elsewhere.py take.
"""

import importlib
import unittest

from program import run_tests

# In the order they run.
MODULES = ("test_page_waits", "test_page_reads", "test_page_examples", "test_page_libraries",
           "test_page_workbench", "test_page_layout", "test_page_shipped")


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite()
    for module in MODULES:
        suite.addTests(loader.loadTestsFromModule(importlib.import_module(module)))
    return suite


if __name__ == "__main__":
    run_tests()
