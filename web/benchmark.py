#!/usr/bin/python3
"""Reports what the page costs, side by side in one run, against its aims
(no test: it only measures):

- the page's size, each file gzipped (-9) as a web server would send it,
  everything included: at most 90 KiB;
- the time from opening the page to the first prompt on the screen,
  against a static page that holds the same prompt in a <pre>, the limit
  for any page: the medians of several loads of each, alternated, at most
  2.0 times the static page's.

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

from browser import Browser  # noqa: E402

Browser.chromium = shutil.which("chromium") or "chromium"
Browser.chromedriver = shutil.which("chromedriver") or "chromedriver"

PAGE_FILES = ("index.html", "page.js", "page.css", "kysely.js")
PROMPT = " Anna luku (int):  "
SIZE_AIM_KIB = 90
RATIO_AIM = 2.0

# The yardstick: the prompt in the page itself.
STATIC_PAGE = f"""<!DOCTYPE html>
<html lang="fi"><head><meta charset="utf-8"><title>kysely</title></head>
<body><pre>{PROMPT}
</pre></body></html>
"""

# Waits, in the page, until the prompt is on it; returns the time since
# the navigation started, in milliseconds.
FIRST_PROMPT = """
var done = arguments[arguments.length - 1];
(function look() {
  if (document.body && document.body.textContent.indexOf("Anna luku (int):") >= 0) {
    done(performance.now());
    return;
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
    total = sum(sizes.values()) / 1024
    print(f"{'page':12} {total:8.1f} KiB gzipped in all "
          f"(aim: at most {SIZE_AIM_KIB} KiB: {'met' if total <= SIZE_AIM_KIB else 'missed'})")

    with tempfile.TemporaryDirectory() as static:
        with open(os.path.join(static, "index.html"), "w") as file:
            file.write(STATIC_PAGE)
        driver = Browser.get()
        try:
            pages = {"kysely": os.path.join(folder, "index.html"),
                     "static": os.path.join(static, "index.html")}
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
    ratio = medians["kysely"] / medians["static"]
    print(f"ratio: {ratio:.2f} (aim: at most {RATIO_AIM}: {'met' if ratio <= RATIO_AIM else 'missed'})")


if __name__ == "__main__":
    main()
