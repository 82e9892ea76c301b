#!/usr/bin/python3
"""Reports what the page costs, side by side in one run (no test: it
only measures):

- the page's size, each file gzipped (-9) as a web server would send it,
  the terminal included;
- the time from opening the page to the first prompt on the screen,
  against an empty page that writes the same prompt into the same
  terminal: the medians of several loads of each, alternated.

Run it after the web build, with the page's folder (by default
build/web/page), under the Python that has Debian's python3-selenium:

  /usr/bin/python3 web/benchmark.py [PAGE_FOLDER] [LOADS]
"""

import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
os.environ.setdefault("DIALOGUE_PROGRAM", "unused")  # dialogue.py wants one
os.environ.setdefault("DIALOGUE_CHROMIUM", shutil.which("chromium") or "chromium")
os.environ.setdefault("DIALOGUE_CHROMEDRIVER", shutil.which("chromedriver") or "chromedriver")

from browser import Browser  # noqa: E402

PAGE_FILES = ("index.html", "page.js", "page.css", "kysely.js", "xterm.js", "xterm.css")
PROMPT = " Anna luku (int):  "

# The yardstick: the same terminal, writing the prompt as soon as it can.
EMPTY_PAGE = f"""<!DOCTYPE html>
<html lang="fi"><head><meta charset="utf-8"><link rel="stylesheet" href="xterm.css"></head>
<body><div id="terminal"></div><script src="xterm.js"></script>
<script src="empty.js"></script></body></html>
"""
EMPTY_SCRIPT = f"""
var terminal = new Terminal({{cols: 80, rows: 24, convertEol: true, screenReaderMode: true}});
terminal.open(document.getElementById("terminal"));
window.kyselyPage = {{terminal: terminal}};
terminal.write({PROMPT!r} + "\\n");
"""

# Waits, in the page, until the prompt is in the terminal's buffer; returns
# the time since the navigation started, in milliseconds.
FIRST_PROMPT = """
var done = arguments[arguments.length - 1];
(function look() {
  var page = window.kyselyPage;
  if (page && page.terminal) {
    var line = page.terminal.buffer.active.getLine(0);
    if (line && line.translateToString(true).indexOf("Anna luku (int):") >= 0) {
      done(performance.now());
      return;
    }
  }
  setTimeout(look, 1);
})();
"""


def gzipped_size(path):
    with open(path, "rb") as file:
        return len(gzip.compress(file.read(), compresslevel=9, mtime=0))


def time_to_first_prompt(driver, page):
    driver.get("file://" + page)
    return driver.execute_async_script(FIRST_PROMPT)


def main():
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/web/page")
    loads = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    sizes = {name: gzipped_size(os.path.join(folder, name)) for name in PAGE_FILES}
    for name, size in sizes.items():
        print(f"{name:12} {size / 1024:8.1f} KiB gzipped")
    print(f"{'page':12} {sum(sizes.values()) / 1024:8.1f} KiB gzipped in all (aim: 180 KB)")

    with tempfile.TemporaryDirectory() as empty:
        for name in ("xterm.js", "xterm.css"):
            shutil.copy(os.path.join(folder, name), empty)
        with open(os.path.join(empty, "index.html"), "w") as file:
            file.write(EMPTY_PAGE)
        with open(os.path.join(empty, "empty.js"), "w") as file:
            file.write(EMPTY_SCRIPT)
        driver = Browser.get()
        try:
            pages = {"kysely": os.path.join(folder, "index.html"),
                     "empty": os.path.join(empty, "index.html")}
            for page in pages.values():  # warm the file cache
                time_to_first_prompt(driver, page)
            times = {name: [] for name in pages}
            for _ in range(loads):
                for name, page in pages.items():
                    times[name].append(time_to_first_prompt(driver, page))
                time.sleep(0.1)
        finally:
            Browser.stop()
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, median in medians.items():
        print(f"first prompt, {name:6} page: median {median:7.1f} ms of {loads} loads")
    print(f"ratio: {medians['kysely'] / medians['empty']:.2f} (aim: at most 1.10)")


if __name__ == "__main__":
    main()
