#!/usr/bin/python3
"""Reports what the page costs, side by side in one run, against its aims
(no test: it only measures):

- the page's size, each file gzipped (-9) as a web server would send it,
  everything that comes before the first prompt: at most 160 KiB (the
  other library's program, loaded after it, is reported on its own);
- the time from opening the page to the first prompt on the screen,
  against a static page that holds the same prompt in a <pre>, the limit
  for any page: the medians of several loads of each, alternated, at most
  2.0 times the static page's;
- the time from choosing the other library, at the first prompt, to its
  program's first prompt: at most 2.0 times the static page's first
  prompt;
- a paste costs what its size does: the lines 1 to N pasted at the first
  prompt, to the end of the run, for 2,000 and 20,000 lines: the larger
  at most 12 times the smaller (a cost of the square would give 100);
- Ctrl-C is answered within a second while a line of 8 MB of digits is
  fed to the program: from when the key is due to when the run has
  stopped;
- the harness (observer.cpp) reports in batches, not a call a byte: one
  line of a megabyte of digits at the first prompt, to the end of the run,
  on the page and on the same page with the program built without its
  harness (build/web/web/unobserved/kysely.js): at most 1.5 times.

The times are the medians of several runs of each, alternated.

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
OTHER_PROGRAM = "kysely-libcxx.js"
OTHER_LIBRARY = "libc++"
PROMPT = " Anna luku (int):  "
SIZE_AIM_KIB = 160
RATIO_AIM = 2.0
PASTE_LINES = (2000, 20000)
PASTE_RATIO_AIM = 12
STOP_AIM_MS = 1000
STOP_LINE_BYTES = 8 * 1024 * 1024
HARNESS_LINE_BYTES = 1024 * 1024
HARNESS_RATIO_AIM = 1.5
RUNS = 9

# The yardstick: the prompt in the page itself.
STATIC_PAGE = f"""<!DOCTYPE html>
<html lang="fi"><head><meta charset="utf-8"><title>kysely</title></head>
<body><pre>{PROMPT}
</pre></body></html>
"""

# What the scripts below run in the page: a paste into the console's line
# as the clipboard would make it, and a wait until the status line says
# something, which then calls back with the time.
IN_THE_PAGE = """
var done = arguments[arguments.length - 1];
var field = document.getElementById("line");
function paste(text) {
  var data = new DataTransfer();
  data.setData("text/plain", text);
  field.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true,
                                                     cancelable: true }));
}
function when(found, then) {
  (function look() {
    if (found()) {
      then(performance.now());
      return;
    }
    setTimeout(look, 1);
  })();
}
function status(pattern) {
  return function () { return pattern.test(document.getElementById("status").textContent); };
}
"""

# Waits until the prompt is on the page; returns the time since the
# navigation started, in milliseconds.
FIRST_PROMPT = IN_THE_PAGE + """
when(function () {
  return document.body && document.body.textContent.indexOf("Anna luku (int):") >= 0;
}, done);
"""

# Pastes a text at the first prompt and waits for the run to end; returns
# how long it took, in milliseconds.
PASTE = IN_THE_PAGE + """
var started = performance.now();
paste(arguments[0]);
when(status(/päättyi/), function (now) { done(now - started); });
"""

# Pastes a text, presses Ctrl-C 200 ms later and waits for the run to
# stop; returns the time from when the key was due to the stop, in
# milliseconds.
PASTE_AND_STOP = IN_THE_PAGE + """
paste(arguments[0]);
var due = performance.now() + 200;
setTimeout(function () {
  field.dispatchEvent(new KeyboardEvent("keydown", { key: "c", ctrlKey: true, bubbles: true,
                                                     cancelable: true }));
  when(status(/keskeytettiin/), function (now) { done(now - due); });
}, 200);
"""

# Chooses another library and waits for its run's first prompt; returns
# the time from the choice, in milliseconds.
CHOOSE = IN_THE_PAGE + """
var choice = document.getElementById("library");
var runs = window.kyselyPage.runs;
var started = performance.now();
choice.value = arguments[0];
choice.dispatchEvent(new Event("change"));
when(function () {
  return window.kyselyPage.runs > runs &&
    document.getElementById("transcript").textContent.indexOf("Anna luku (int):") >= 0;
}, function (now) { done(now - started); });
"""

# Waits until the program waits for input.
WAITING = IN_THE_PAGE + """
when(status(/odottaa/), done);
"""


def gzipped_size(path):
    with open(path, "rb") as file:
        return len(gzip.compress(file.read(), compresslevel=9, mtime=0))


def time_to_first_prompt(driver, page):
    driver.get("file://" + page)
    return driver.execute_async_script(FIRST_PROMPT)


def at_first_prompt(driver, page):
    driver.get("file://" + page)
    driver.execute_async_script(WAITING)


def medians(driver, runs, cases):
    """The median of each case's time, the cases run in turn: cases are
    (name, page, script, argument)."""
    times = {name: [] for name, _, _, _ in cases}
    for _ in range(runs):
        for name, page, script, argument in cases:
            at_first_prompt(driver, page)
            times[name].append(driver.execute_async_script(script, argument))
    return {name: statistics.median(values) for name, values in times.items()}


def verdict(value, aim):
    return "met" if value <= aim else "missed"


def main():
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/web/page")
    loads = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    unobserved_program = os.path.join(folder, "..", "web", "unobserved", "kysely.js")
    sizes = {name: gzipped_size(os.path.join(folder, name)) for name in PAGE_FILES}
    for name, size in sizes.items():
        print(f"{name:12} {size / 1024:8.1f} KiB gzipped")
    total = sum(sizes.values()) / 1024
    print(f"{'page':12} {total:8.1f} KiB gzipped in all "
          f"(aim: at most {SIZE_AIM_KIB} KiB: {verdict(total, SIZE_AIM_KIB)})")
    other_size = gzipped_size(os.path.join(folder, OTHER_PROGRAM)) / 1024
    print(f"{OTHER_PROGRAM} {other_size:8.1f} KiB gzipped, loaded after the first prompt")

    with tempfile.TemporaryDirectory() as scratch:
        static = os.path.join(scratch, "static.html")
        with open(static, "w") as file:
            file.write(STATIC_PAGE)
        # The page once more, its program without the harness.
        unobserved = os.path.join(scratch, "unobserved")
        shutil.copytree(folder, unobserved)
        shutil.copy(unobserved_program, os.path.join(unobserved, "kysely.js"))
        page = os.path.join(folder, "index.html")
        driver = Browser.get()
        driver.set_script_timeout(600)
        try:
            pages = {"kysely": page, "static": static}
            for path in pages.values():  # warm the file cache
                time_to_first_prompt(driver, path)
            times = {name: [] for name in pages}
            for _ in range(loads):
                for name, path in pages.items():
                    times[name].append(time_to_first_prompt(driver, path))
                time.sleep(0.1)
            first = {name: statistics.median(values) for name, values in times.items()}
            chosen = medians(driver, RUNS, [("choice", page, CHOOSE, OTHER_LIBRARY)])["choice"]

            small, large = PASTE_LINES
            pastes = medians(driver, RUNS, [
                (lines, page, PASTE, "".join(f"{i}\n" for i in range(1, lines + 1)))
                for lines in PASTE_LINES])
            stop = medians(driver, RUNS, [
                ("stop", page, PASTE_AND_STOP, "1" * STOP_LINE_BYTES + "\n")])["stop"]
            line = "1" * HARNESS_LINE_BYTES + "\n"
            harness = medians(driver, RUNS, [
                ("with", page, PASTE, line),
                ("without", os.path.join(unobserved, "index.html"), PASTE, line)])
        finally:
            Browser.stop()
    for name, median in first.items():
        print(f"first prompt, {name:6} page: median {median:7.1f} ms of {loads} loads")
    ratio = first["kysely"] / first["static"]
    print(f"ratio: {ratio:.2f} (aim: at most {RATIO_AIM}: {verdict(ratio, RATIO_AIM)})")
    print(f"first prompt after choosing {OTHER_LIBRARY} at the first prompt: median "
          f"{chosen:7.1f} ms of {RUNS}")
    ratio = chosen / first["static"]
    print(f"its ratio to the static page: {ratio:.2f} (aim: at most {RATIO_AIM}: "
          f"{verdict(ratio, RATIO_AIM)})")
    for lines, median in pastes.items():
        print(f"paste of {lines:6} lines: median {median:7.1f} ms of {RUNS} runs")
    ratio = pastes[large] / pastes[small]
    print(f"paste ratio: {ratio:.2f} (aim: at most {PASTE_RATIO_AIM}: "
          f"{verdict(ratio, PASTE_RATIO_AIM)})")
    print(f"Ctrl-C during a line of {STOP_LINE_BYTES // (1024 * 1024)} MB: stopped "
          f"{stop:.1f} ms after it was due, median of {RUNS} "
          f"(aim: at most {STOP_AIM_MS} ms: {verdict(stop, STOP_AIM_MS)})")
    for name, median in harness.items():
        print(f"a line of 1 MB, {name:7} the harness: median {median:7.1f} ms of {RUNS} runs")
    ratio = harness["with"] / harness["without"]
    print(f"harness ratio: {ratio:.2f} (aim: at most {HARNESS_RATIO_AIM}: "
          f"{verdict(ratio, HARNESS_RATIO_AIM)})")


if __name__ == "__main__":
    main()
