// Runs to hand out: the link of each run, which carries what was typed in
// it, a link opened or changed, which replays its run, and the inputs
// worth trying, each a button that replays it.
//
// A run's link is index.html#syote= and the typed text, percent-encoded
// UTF-8, each line ending in %0A, each press of Ctrl-D a %04 (after text:
// that text handed over without a newline), each Ctrl-C a %03 (after the
// text it found in the line). A replayed run types its text as a learner
// would: each line, or the text before a Ctrl-D, once the program waits
// for it. What was typed before the program asked for it (the later lines
// of a paste, a line typed after the end, which starts the next run) is
// an ennalta= part instead, in its place among the syote= parts:
// #syote=5%0A&ennalta=3.14%0Ax%0A is a paste of three lines at the first
// prompt. A replayed run types an ennalta= part's lines at once after
// what comes before them, ahead of the reads. A run with the library that
// is not the default has it in its link too: &kirjasto=libc++ (or
// #kirjasto=libc++ where nothing was typed).
(function (kysely) {
  "use strict";

  var LINK_KEY = "syote";
  var AHEAD_KEY = "ennalta";
  var LIBRARY_KEY = "kirjasto";
  var LINK_MOST = 64 * 1024;

  var encoder = new TextEncoder();
  var runLink = document.getElementById("run-link");
  var copyLink = document.getElementById("copy-link");
  var copyResult = document.getElementById("copy-result");
  var linkProblem = document.getElementById("link-problem");

  // Text added to a link's parts: a part of its own where it was typed
  // the other way (at a read's wait, or ahead of the reads) than what
  // came before.
  function appendPart(parts, text, ahead) {
    var last = parts[parts.length - 1];
    if (last && last.ahead === ahead) {
      last.text += text;
    } else {
      parts.push({ text: text, ahead: ahead });
    }
  }

  // Text typed in a run.
  function typed(current, text, ahead) {
    appendPart(current.typed, text, ahead);
    showLink(current);
  }

  function typedLength(parts) {
    return parts.reduce(function (sum, part) { return sum + part.text.length; }, 0);
  }

  function linkBase() {
    return location.href.replace(/#.*$/, "");
  }

  // A run whose link would be longer than the page opens (LINK_MOST) has
  // none, and the line says why.
  function showLink(current) {
    var fragment = "";
    var length = typedLength(current.typed);
    if (length <= LINK_MOST) { // else too long even before encoding
      try {
        var pairs = current.typed.map(function (part) {
          return (part.ahead ? AHEAD_KEY : LINK_KEY) + "=" + encodeURIComponent(part.text);
        });
        if (current.library !== kysely.DEFAULT_LIBRARY) {
          pairs.push(LIBRARY_KEY + "=" + current.library); // "+" stands as it is here
        }
        fragment = pairs.length === 0 ? "" : "#" + pairs.join("&");
      } catch (error) {
        fragment = ""; // a text that is no Unicode (a lone surrogate) has no link
      }
    }
    if (length > LINK_MOST || fragment.length - 1 > LINK_MOST) {
      runLink.value = "";
      copyResult.textContent = "Tästä ajosta ei voi tehdä linkkiä: linkki olisi yli 64 KiB " +
        "pitkä, eikä sivu pysty avaamaan niin pitkää linkkiä.";
    } else {
      runLink.value = linkBase() + fragment;
      copyResult.textContent = "";
    }
    copyLink.disabled = runLink.value === "";
  }

  // A part's text as the keys that typed it: each line, each text before
  // a Ctrl-D or a Ctrl-C, and what was left in the line. One pass over the
  // text, however long a line.
  function segments(text, ahead) {
    var list = [];
    var start = 0;
    for (var at = 0; at < text.length; at++) {
      var key = text[at];
      if (key === "\n" || key === "\x03" || key === "\x04") {
        list.push({ text: text.slice(start, at), key: key, ahead: ahead });
        start = at + 1;
      }
    }
    if (start < text.length) {
      list.push({ text: text.slice(start), key: "", ahead: ahead }); // left in the line, as typed
    }
    return list;
  }

  // What a replayed run has still to type, as parts of a link: a run that
  // replaces it types that too.
  function unscripted(current) {
    var parts = [];
    current.script.forEach(function (next) {
      appendPart(parts, next.text + next.key, next.ahead);
    });
    return parts;
  }

  // A run typed again from its parts (a link, an example, a library
  // chosen): what was typed ahead is typed at once, the rest a segment at
  // each of the program's waits.
  // from: what the parts are, as the page says it where the program ends
  // before it has asked for all of them: a link's ("linkin", the
  // default), an example's ("esimerkin"), the last run's ("edellisen
  // ajon", a library chosen).
  function replay(parts, from) {
    kysely.start();
    var current = kysely.run();
    current.replayed = from || "linkin";
    current.script = [].concat.apply([], parts.map(function (part) {
      return segments(part.text, part.ahead);
    }));
    typeScript(current, false);
  }

  // The run waits for input: a replayed run's next segment is typed, after
  // this read has begun its wait.
  function replayWaiting(current) {
    if (current.script.length > 0) {
      setTimeout(function () { typeScript(current, true); }, 0);
    }
  }

  // Types the script's segments that are due: those typed ahead at once,
  // and, at a wait, the one segment that answered it. Lines are queued
  // and handed over together, so that none of the program's reads comes
  // between them, as in a paste.
  function typeScript(current, atWait) {
    var queued = false;
    while (current === kysely.run() && kysely.running() && current.script.length > 0) {
      var next = current.script[0];
      if (!next.ahead) {
        if (!atWait || !kysely.waitsNow() || queued) {
          break;
        }
        atWait = false; // one segment a wait
      }
      current.script.shift();
      if (next.key === "\n") {
        kysely.typed(current, next.text + "\n", next.ahead);
        kysely.typeAhead(current, next.text + "\n");
        queued = true;
        continue;
      }
      if (queued) {
        kysely.feed(current);
        queued = false;
      }
      // The text before a Ctrl-D or a Ctrl-C is handed over as it is: a
      // text field would drop a carriage return.
      if (next.key === "\x04") {
        kysely.endOfLineOrInput(next.text);
      } else if (next.key === "\x03") {
        kysely.interrupt(next.text);
      } else {
        kysely.field.value = next.text;
      }
    }
    if (queued) {
      current.reads.scheduleStrip();
      kysely.feed(current);
    }
  }

  // A link that typed on past the program's end: what it did not type.
  function replayEnded(current) {
    if (current.cannotRunAgain) {
      current.script = []; // the program never ran: it asked for nothing
    }
    if (current.script.length > 0) {
      var rest = current.script.map(function (next) { return next.text + next.key; }).join("");
      current.script = [];
      linkProblem.textContent = "Ohjelma päättyi, ennen kuin se pyysi kaikkia " +
        current.replayed + " rivejä. Antamatta jäi: ";
      linkProblem.appendChild(kysely.bytesElement(Array.from(encoder.encode(rest))));
      linkProblem.hidden = false;
    }
  }

  // The input that the page's link carries, or null, and its library; a
  // broken link is said above the console, and the program runs with
  // nothing typed, with the default library.
  function clearLinkProblem() {
    linkProblem.hidden = true;
    linkProblem.textContent = "";
  }

  // A name that no line breaks inside, as Firefox would after a "+".
  function word(text) {
    var element = document.createElement("span");
    element.className = "word";
    element.textContent = text;
    return element;
  }

  // The problem of a broken link is a text, or a list of texts and
  // elements.
  function linkInput() {
    var fragment = location.hash.replace(/^#/, "");
    clearLinkProblem();
    var link = { input: null, library: kysely.DEFAULT_LIBRARY };
    if (fragment === "" || placeOnPage(fragment)) {
      return link;
    }
    var problem = null;
    var input = null;
    var chosen = kysely.DEFAULT_LIBRARY;
    var libraryGiven = false;
    if (fragment.length > LINK_MOST) {
      problem = "se on yli 64 KiB pitkä";
    } else {
      var pairs = fragment.split("&");
      pairs.forEach(function (pair, place) {
        var equals = pair.indexOf("=");
        var key = equals < 0 ? pair : pair.slice(0, equals);
        if (problem !== null) {
          return;
        }
        if (pair === "") {
          problem = place === 0 ? "siinä on tyhjä kohta (&‑merkki heti #‑merkin jälkeen)"
            : place === pairs.length - 1 ? "sen lopussa on &‑merkki"
            : "siinä on kaksi &‑merkkiä peräkkäin";
          return;
        }
        var shown = key;
        try {
          shown = decodeURIComponent(key); // as it was typed: syöte, not sy%C3%B6te
        } catch (error) {
          shown = key;
        }
        if (key !== LINK_KEY && key !== AHEAD_KEY && key !== LIBRARY_KEY) {
          problem = "siinä on tuntematon nimi ”" + shown + "” (ennen =‑merkkiä); sivu " +
            "ymmärtää vain nimet ”" + LINK_KEY + "”, ”" + AHEAD_KEY + "” ja ”" + LIBRARY_KEY + "”";
          return;
        }
        if (equals < 0) {
          problem = "kohdasta ”" + shown + "” puuttuu =‑merkki ja arvo";
          return;
        }
        var value;
        try {
          value = decodeURIComponent(pair.slice(equals + 1));
        } catch (error) {
          // The name is one the page knows, so it is as typed.
          problem = "kohdan ”" + shown + "” arvo ei ole prosenttikoodattua UTF‑8‑tekstiä";
          return;
        }
        if (key === LINK_KEY || key === AHEAD_KEY) {
          input = (input || []).concat([{ text: value, ahead: key === AHEAD_KEY }]);
        } else if (libraryGiven) {
          problem = "siinä on kaksi kohtaa ”" + LIBRARY_KEY + "”";
        } else if (kysely.libraryKnown(value)) {
          chosen = value;
          libraryGiven = true;
        } else {
          problem = ["siinä on tuntematon kirjasto ”" + value + "”; sivu tuntee vain kirjastot "];
          kysely.LIBRARY_VALUES.forEach(function (known, index) {
            problem.push(index > 0 ? " ja " : "", word("”" + known + "”"), " (",
              kysely.libraryNameElement(known), ")");
          });
        }
      });
    }
    if (problem !== null) {
      ["Linkki on rikki: "].concat(problem, [". Ohjelma käynnistyi oletuskirjastolla (",
        kysely.libraryWithNameElement(kysely.DEFAULT_LIBRARY),
        "), eikä sivu kirjoittanut ohjelmalle mitään."]).forEach(function (part) {
        linkProblem.appendChild(typeof part === "string" ? document.createTextNode(part) : part);
      });
      linkProblem.hidden = false;
      return link;
    }
    return { input: input, library: chosen };
  }

  // The page's first run, or the run of a link opened: what the link
  // carries, replayed, or nothing typed.
  function startFromLink() {
    var link = linkInput();
    kysely.field.value = ""; // a last link's text left in the line is not this one's
    kysely.chooseLibrary(link.library);
    if (link.input === null) {
      kysely.start();
    } else {
      replay(link.input);
    }
  }

  // A fragment that names a part of the page (a column's explanation) is
  // a place to go to, not a run's link.
  function placeOnPage(fragment) {
    return fragment !== "" && /^[a-z-]+$/.test(fragment) && document.getElementById(fragment) !== null;
  }

  // Links inside the page move within it and leave the address as it is,
  // so that the run goes on: the address's fragment is the run's link.
  document.addEventListener("click", function (event) {
    var link = event.target.closest ? event.target.closest("a[href^='#']") : null;
    var fragment = link ? link.getAttribute("href").slice(1) : "";
    if (!placeOnPage(fragment)) {
      return;
    }
    event.preventDefault();
    var target = document.getElementById(fragment);
    target.scrollIntoView({ block: "start" });
    if (!target.hasAttribute("tabindex")) {
      target.setAttribute("tabindex", "-1"); // the keyboard reads on from there
    }
    target.focus({ preventScroll: true });
  });

  window.addEventListener("hashchange", function () {
    if (placeOnPage(location.hash.replace(/^#/, ""))) {
      return;
    }
    if (kysely.running()) {
      kysely.finish(kysely.run(), kysely.STATUS.stopped);
    }
    startFromLink();
    kysely.toConsole();
  });

  copyLink.addEventListener("click", function () {
    var done = function () { copyResult.textContent = "Linkki kopioitiin."; };
    var byHand = function () {
      runLink.focus();
      runLink.select();
      copyResult.textContent = "Selain ei sallinut kopiointia. Linkki on nyt valittuna: " +
        "kopioi se itse (Ctrl‑C).";
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(runLink.value).then(done, byHand);
    } else {
      byHand();
    }
  });

  // The inputs worth trying, from README.fi.md (the build made the list),
  // each a button that replays it.
  (function () {
    var list = document.getElementById("examples");
    JSON.parse(document.getElementById("examples-list").textContent).forEach(
      function (example) {
        var item = document.createElement("li");
        var choose = document.createElement("button");
        choose.type = "button";
        if (example.endOfInput) {
          choose.textContent = example.label;
        } else {
          // Each line a box of its own, and its Enter after it.
          example.lines.forEach(function (line, index) {
            if (index > 0) choose.appendChild(document.createTextNode(" "));
            var code = document.createElement("code");
            code.textContent = line;
            choose.appendChild(code);
            choose.appendChild(document.createTextNode("↵"));
          });
        }
        choose.addEventListener("click", function () {
          clearLinkProblem();
          replay([{ text: example.endOfInput ? "\x04"
            : example.lines.map(function (line) { return line + "\n"; }).join(""), ahead: false }],
            "esimerkin");
          kysely.toConsole();
        });
        item.appendChild(choose);
        item.appendChild(document.createTextNode(" – "));
        // The README's code spans, `like this`, as code.
        example.why.split("`").forEach(function (part, index) {
          if (index % 2 === 1) {
            var code = document.createElement("code");
            code.textContent = part;
            item.appendChild(code);
          } else if (part) {
            // A hyphen inside a word (raja-arvo) does not end a line; a
            // number's minus (1e-4) stays one, since a learner may copy
            // it, and no line ends before its digits anyway.
            item.appendChild(document.createTextNode(part.replace(/(^|\S)-(?=\S)/g, "$1\u2011")
              .replace(/(\d[eE])\u2011(?=\d)/g, "$1-")));
          }
        });
        list.appendChild(item);
      });
  })();

  kysely.replay = replay; // with nothing to type, a fresh run as it is
  kysely.unscripted = unscripted;
  kysely.typed = typed;
  kysely.showLink = showLink;
  kysely.replayWaiting = replayWaiting;
  kysely.replayEnded = replayEnded;
  kysely.clearLinkProblem = clearLinkProblem;
  kysely.startFromLink = startFromLink;
})(window.kysely = window.kysely || {});
