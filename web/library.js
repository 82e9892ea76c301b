// The two libraries: the program is built twice, against GNU libstdc++,
// as g++ builds it (on Windows with MinGW, and on Linux), and against
// libc++, as clang builds it, and the two read some inputs differently
// (2.5f, inf, 1e40, …). The learner chooses which one runs; the page's
// default is libstdc++, the first in the list.
//
// The other library's program loads after the first prompt, so that it
// never delays it. Once a run has written its sentence and waits, or has
// ended, the other program is run, out of sight, on the same lines and
// then the end of input. Only where its sentence differs, or where it
// would have waited for more before it, the page says so under the
// console, with both sentences (one, where only the wait differs), and
// names the first read that took other bytes there than here, with what
// each took, as the other program's own harness reported it. Where the
// two are the same, the note stays hidden: a note after every run would
// say nothing.
(function (kysely) {
  "use strict";

  // A slice of the other program's time, in milliseconds, before the page
  // takes its turn: as in run.js.
  var SLICE = 50;

  var choice = document.getElementById("library");
  var report = document.getElementById("other-library");

  // Each library: its value, its name for a learner ("clangin kirjasto
  // libc++ 13", and "clangin kirjastolla libc++ 13" for the program that
  // reads with it), its program's file and create function (index.html's
  // options say them).
  var LIBRARIES = Array.prototype.map.call(choice.options, function (option) {
    return { value: option.value, name: option.dataset.name,
             withName: option.dataset.name.replace(" kirjasto ", " kirjastolla "),
             script: option.dataset.script, create: option.dataset.create, loading: null };
  });
  var DEFAULT = LIBRARIES[0].value;

  function library(value) {
    return LIBRARIES.filter(function (entry) { return entry.value === value; })[0] || null;
  }

  function chosen() {
    return choice.value;
  }

  function other(value) {
    return LIBRARIES.filter(function (entry) { return entry.value !== value; })[0];
  }

  // A promise of a library's create function, its script loaded once.
  function load(value) {
    var entry = library(value);
    if (!entry.loading) {
      entry.loading = new Promise(function (resolve, reject) {
        if (typeof window[entry.create] === "function") {
          resolve(window[entry.create]);
          return;
        }
        var script = document.createElement("script");
        script.src = entry.script;
        script.onload = function () {
          if (typeof window[entry.create] === "function") {
            resolve(window[entry.create]);
          } else {
            reject(new Error(entry.script + " has no " + entry.create));
          }
        };
        script.onerror = function () {
          entry.loading = null; // tried again when it is next asked for
          reject(new Error(entry.script + " did not load"));
        };
        document.body.appendChild(script);
      });
    }
    return entry.loading;
  }

  // The first prompt is on the screen: the other library's program loads.
  function loadOthers() {
    LIBRARIES.forEach(function (entry) {
      load(entry.value).catch(function () {}); // said when it is needed
    });
  }

  // The bytes of a run's input, in lines, as a terminal hands them over:
  // every line handed over, whether the program read it or not, as views
  // of the run's own bytes where a line is one piece of them.
  function linesOf(chunks) {
    var lines = [];
    var pending = [];
    chunks.forEach(function (chunk) {
      var start = 0;
      for (var end = chunk.indexOf(10); end >= 0; end = chunk.indexOf(10, start)) {
        pending.push(chunk.subarray(start, end + 1));
        lines.push(joined(pending));
        pending = [];
        start = end + 1;
      }
      if (start < chunk.length) {
        pending.push(chunk.subarray(start));
      }
    });
    if (pending.length > 0) {
      lines.push(joined(pending)); // handed over with Ctrl-D
    }
    return lines;
  }

  function joined(parts) {
    if (parts.length === 1) {
      return parts[0];
    }
    var length = parts.reduce(function (sum, part) { return sum + part.length; }, 0);
    var bytes = new Uint8Array(length);
    var at = 0;
    parts.forEach(function (part) {
      bytes.set(part, at);
      at += part.length;
    });
    return bytes;
  }

  // Runs a library's program on lines, then the end of input; a promise
  // of {sentence, waited, reads}: its sentence (null if none), whether it
  // asked for more input before writing it, where it would have waited,
  // and what each of its reads did, from its harness's reports, as the
  // table's reads (reads.js) keep them, none of it drawn.
  // ended: the run's input has ended (Ctrl-D), so that a request after
  // the lines is the end of input there too, not a wait.
  function runOn(value, lines, ended) {
    return load(value).then(function (create) {
      var output = [];
      var waited = false;
      var next = 0;
      var sliceStart = performance.now();
      var reads = new kysely.Reads(function () { return []; }, output, true);
      var program = null;
      return Promise.resolve(create({
        noInitialRun: true,
        readInput: function (room, deliver) {
          var bytes = new Uint8Array(0);
          if (next < lines.length) {
            var line = lines[next];
            bytes = line.subarray(0, Math.min(room, line.length));
            lines[next] = line.subarray(bytes.length);
            if (lines[next].length === 0) {
              next += 1;
            }
          } else if (!ended && kysely.sentenceOf(output) === null) {
            waited = true;
          }
          if (performance.now() - sliceStart > SLICE) {
            setTimeout(function () {
              sliceStart = performance.now();
              deliver(bytes);
            }, 0);
          } else {
            deliver(bytes);
          }
        },
        observe: function (reports, taken) {
          reads.observe(reports, taken);
        },
        writeOutput: function (fd, bytes) {
          if (fd === 1) {
            for (var i = 0; i < bytes.length; i++) {
              output.push(bytes[i]);
            }
          }
        },
      })).then(function (instance) {
        program = instance;
        return program.ccall("main", "number", [], [], { async: true });
      }).then(function () {
        reads.finish(program._kysely_input_state()); // its last reports too
        return { sentence: kysely.sentenceOf(output), waited: waited, reads: readFacts(reads) };
      });
    });
  }

  // What a run's reads did, kept as it was when the comparison began:
  // lines typed after it change this run's reads, not the other's. Each
  // read's bytes taken (white space skipped first, then the rest, as the
  // table's columns "Ohitti tyhjämerkit" and "Otti tavut" show them), and
  // what it stored, as the sentence shows it (null: not written).
  function readFacts(reads) {
    return reads.list.map(function (read) {
      var taken = joined(read.taken.chunks.concat([new Uint8Array(0)]));
      var stored = read.entry.formatted && reads.stored
        ? reads.stored[read.entry.variable] : undefined;
      return { entry: read.entry, taken: taken, skipped: kysely.skippedCount(read),
               stored: stored === undefined ? null : Uint8Array.from(stored),
               state: read.ended ? read.state : null };
    });
  }

  function sameBytes(one, two) {
    if (one.length !== two.length) {
      return false;
    }
    for (var i = 0; i < one.length; i++) {
      if (one[i] !== two[i]) {
        return false;
      }
    }
    return true;
  }

  // The first read where the two runs differ: the first that took other
  // bytes, or, where every read took the same, the first that stored
  // another value; {index, what: "taken" or "stored", mine, theirs}, the
  // bytes of each (of those taken, what the table's column "Otti tavut"
  // shows, unless only the white space skipped differs), or null.
  function firstDifference(mine, theirs) {
    // Read by read: the bytes taken, then the state after it, then, once
    // the sentences are written, the value stored.
    for (var index = 0; index < mine.length; index++) {
      var one = mine[index];
      var two = theirs[index];
      if (!sameBytes(one.taken, two.taken)) {
        var rest = one.taken.subarray(one.skipped);
        var otherRest = two.taken.subarray(two.skipped);
        return sameBytes(rest, otherRest)
          ? { index: index, what: "taken", mine: one.taken, theirs: two.taken }
          : { index: index, what: "taken", mine: rest, theirs: otherRest };
      }
      // The same bytes, and another state after them (1e-50: libc++ sets
      // failbit where libstdc++ stores the 0 that it rounds to).
      if (one.state !== null && two.state !== null && one.state !== two.state) {
        return { index: index, what: "state", mine: one.state, theirs: two.state,
                 sameStored: one.stored !== null && two.stored !== null &&
                   sameBytes(one.stored, two.stored) };
      }
      if (one.stored && two.stored && !sameBytes(one.stored, two.stored)) {
        return { index: index, what: "stored", mine: one.stored, theirs: two.stored };
      }
    }
    return null;
  }


  // Bytes in two hex digits each, as the table's data attributes give
  // them, for the tests.
  function hexOf(bytes) {
    return Array.prototype.map.call(bytes, function (byte) {
      return (byte < 16 ? "0" : "") + byte.toString(16);
    }).join(" ");
  }

  var ATTRIBUTES = ["data-library", "data-same", "data-waited", "data-sentence",
    "data-other-sentence", "data-read", "data-taken", "data-other-taken", "data-stored",
    "data-other-stored", "data-state", "data-other-state"];

  function clearReport() {
    report.hidden = true;
    report.textContent = "";
    ATTRIBUTES.forEach(function (name) { report.removeAttribute(name); });
  }

  // A library's name, never broken after its "+" (Firefox would). It
  // begins with a command's name in lower case (g++, clang), so a sentence
  // never begins with it.
  function nameOf(entry, text) {
    var name = document.createElement("span");
    name.className = "word";
    name.textContent = text || entry.name;
    return name;
  }

  function said(element, parts) {
    parts.forEach(function (part) {
      element.appendChild(typeof part === "string" ? document.createTextNode(part) : part);
    });
    return element;
  }

  function sentenceLine(entry, sentence, note) {
    var item = document.createElement("li");
    said(item, [nameOf(entry), note + ": "]);
    var code = document.createElement("code");
    code.className = "sentence";
    code.textContent = sentence;
    item.appendChild(code);
    return item;
  }

  // A read as its row in the table names it: its number, in its colour,
  // and its statement.
  function readName(index) {
    var name = document.createElement("span");
    var header = document.querySelectorAll("#reads tbody tr")[index].querySelector("th");
    Array.prototype.forEach.call(header.childNodes, function (node) {
      name.appendChild(node.cloneNode(true));
    });
    return name;
  }

  // Bytes as the table shows them; none as the table says it.
  function bytesLine(entry, bytes, note) {
    var item = document.createElement("li");
    said(item, [nameOf(entry), note + ": "]);
    if (bytes.length === 0) {
      item.appendChild(document.createTextNode("ei mitään"));
    } else {
      var code = document.createElement("code");
      code.appendChild(kysely.bytesElement(Array.from(bytes.subarray(0, 201)), bytes.length));
      item.appendChild(code);
    }
    return item;
  }

  // The first read where the runs differ, and what it took, or stored,
  // in each, this run's first.
  function differenceOf(difference, mine, theirs) {
    var paragraph = document.createElement("p");
    if (difference.what === "taken") {
      said(paragraph, ["Ensimmäinen ero on lukemisessa ", readName(difference.index),
        ", joka ottaa kirjastosta riippuen eri tavut:"]);
    } else if (difference.what === "state") {
      // The read itself is named: a later read may take other bytes,
      // since it starts from another state.
      said(paragraph, ["Lukemisessa ", readName(difference.index), " kumpikin ohjelma ottaa " +
        "samat tavut" + (difference.sameStored ? " ja tallentaa saman arvon" : "") +
        ", mutta syötevirran tila sen jälkeen riippuu kirjastosta:"]);
      var states = document.createElement("ul");
      [[mine, difference.mine, ", tämä ajo"], [theirs, difference.theirs, ""]].forEach(
        function (each) {
          states.appendChild(said(document.createElement("li"),
            [nameOf(each[0]), each[2] + ": " + kysely.stateText(each[1])]));
        });
      return said(document.createDocumentFragment(), [paragraph, states]);
    } else {
      said(paragraph, ["Kumpikin ohjelma ottaa lukemisissaan samat tavut. Ensimmäinen ero " +
        "on lukemisessa ", readName(difference.index), ", joka tallentaa muuttujaan " +
        "kirjastosta riippuen eri arvon:"]);
    }
    var list = document.createElement("ul");
    list.appendChild(bytesLine(mine, difference.mine, ", tämä ajo"));
    list.appendChild(bytesLine(theirs, difference.theirs, ""));
    return said(document.createDocumentFragment(), [paragraph, list]);
  }

  // This run's sentence and the other library's (null: it wrote none),
  // each after its library's name.
  function bothSentences(mine, sentence, theirs, otherSentence) {
    var list = document.createElement("ul");
    list.appendChild(sentenceLine(mine, sentence, ", tämä ajo"));
    list.appendChild(sentenceLine(theirs, otherSentence === null
      ? "(ei lausetta)" : otherSentence, ""));
    return list;
  }

  // The note, where the two runs differ: the other program's sentence,
  // or its wait, and the first read that differs.
  function note(mine, sentence, theirs, result, difference) {
    var content = document.createDocumentFragment();
    // "Vertailu: ohjelma, joka lukee syötteen clangin kirjastolla libc++
    // 13, …": the name after the noun, never an adessive before it.
    var heading = document.createElement("p");
    said(heading, ["Vertailu: ohjelma, joka lukee syötteen ", nameOf(theirs, theirs.withName)]);
    content.appendChild(heading);
    if (!result.waited) {
      // Where every read took the same bytes, only a value differs.
      said(heading, [difference && difference.what === "stored"
        ? ", ottaisi samat tavut mutta tallentaisi muuttujaan eri arvon, ja sen lause olisi " +
          "erilainen:"
        : ", lukisi nämä rivit toisin, ja sen lause olisi erilainen:"]);
      content.appendChild(bothSentences(mine, sentence, theirs, result.sentence));
    } else {
      said(heading, [", lukisi nämä rivit toisin: se jäisi odottamaan lisää syötettä, ennen " +
        "kuin tulostaisi lauseensa. "]);
      if (result.sentence === sentence) {
        // The one sentence, after both names.
        said(heading, ["Jos syöte päätettäisiin tähän (Ctrl‑D), lause olisi sama: ero on " +
          "vain siinä, että ohjelma jäisi odottamaan."]);
        var list = document.createElement("ul");
        var item = sentenceLine(theirs, sentence, "");
        item.insertBefore(said(document.createDocumentFragment(), [nameOf(mine), " ja "]),
          item.firstChild);
        list.appendChild(item);
        content.appendChild(list);
      } else {
        said(heading, ["Jos syöte päätettäisiin tähän (Ctrl‑D), lauseet olisivat:"]);
        content.appendChild(bothSentences(mine, sentence, theirs, result.sentence));
      }
    }
    if (difference) {
      content.appendChild(differenceOf(difference, mine, theirs));
    }
    return { content: content, difference: difference };
  }

  // The note in the live region, put there at once, so that a screen
  // reader says it once; the same note again (the other program run again
  // on more lines, with the same result) is left as it is.
  function show(made) {
    var holder = document.createElement("div");
    holder.appendChild(made.content);
    if (!report.hidden && report.innerHTML === holder.innerHTML) {
      return;
    }
    clearReport();
    var difference = made.difference;
    if (difference) {
      report.setAttribute("data-read", kysely.READS[difference.index].read.replace(/;$/, ""));
      var shown = difference.what === "state" ? kysely.stateText : hexOf;
      report.setAttribute("data-" + difference.what, shown(difference.mine));
      report.setAttribute("data-other-" + difference.what, shown(difference.theirs));
    }
    var content = document.createDocumentFragment();
    while (holder.firstChild) {
      content.appendChild(holder.firstChild);
    }
    report.appendChild(content);
    report.hidden = false;
  }

  // A run has written its sentence and waits, or has ended: the other
  // library's program on the same input. Lines typed after it change
  // nothing of the other's sentence unless it asked for more: then it
  // runs again on them.
  function compare(current, chunks, ended, sentence) {
    var key = chunks.reduce(function (sum, chunk) { return sum + chunk.length; }, 0);
    if (current.compared === key ||
        (current.compared !== null && !current.otherWaited)) {
      return;
    }
    if (current.comparing) {
      current.compareAgain = true; // once this one has said whether it asked for more
      return;
    }
    current.compared = key;
    current.comparing = true;
    var mine = library(current.library);
    var theirs = other(current.library);
    var myReads = readFacts(current.reads);
    runOn(theirs.value, linesOf(chunks), ended).then(function (result) {
      current.comparing = false;
      if (kysely.run() !== current) {
        return; // another run since
      }
      current.otherWaited = result.waited;
      var same = result.sentence === sentence && !result.waited;
      if (same) {
        clearReport(); // nothing to say: hidden, and empty
      } else {
        show(note(mine, sentence, theirs, result, firstDifference(myReads, result.reads)));
      }
      report.setAttribute("data-library", theirs.value);
      report.setAttribute("data-same", same ? "yes" : "no");
      report.setAttribute("data-waited", result.waited ? "yes" : "no");
      report.setAttribute("data-sentence", sentence);
      if (result.sentence !== null) {
        report.setAttribute("data-other-sentence", result.sentence);
      }
      if (current.compareAgain) {
        current.compareAgain = false;
        kysely.compareRun(current);
      }
    }, function (error) {
      current.comparing = false;
      if (kysely.run() === current) {
        clearReport();
        report.textContent = "Vertailu ei onnistunut: toisen kirjaston ohjelma (" + theirs.name +
          ") ei latautunut; tiedosto " + theirs.script + " puuttuu tai on rikki.";
        report.hidden = false;
      }
    });
  }

  // Choosing a library starts a fresh run with it, which is given what was
  // typed in the last run, as its link would replay it. The keys go back
  // to the console: a key typed next is the program's, not the choice's
  // (a select takes letters as a search of its options).
  choice.addEventListener("change", function () {
    var last = kysely.run();
    kysely.clearLinkProblem();
    // What was typed, and what a replay had still to type.
    kysely.replay(last ? last.typed.concat(kysely.unscripted(last)) : [], "edellisen ajon");
    kysely.toConsole();
  });

  function choose(value) {
    choice.value = value;
  }

  kysely.DEFAULT_LIBRARY = DEFAULT;
  kysely.libraryNameElement = function (value) { return nameOf(library(value)); };
  kysely.libraryWithNameElement = function (value) {
    var entry = library(value);
    return nameOf(entry, entry.withName);
  };
  kysely.libraryScript = function (value) { return library(value).script; };
  kysely.LIBRARY_VALUES = LIBRARIES.map(function (entry) { return entry.value; });
  kysely.libraryKnown = function (value) { return library(value) !== null; };
  kysely.chosenLibrary = chosen;
  kysely.chooseLibrary = choose;
  kysely.loadLibrary = load;
  kysely.loadOthers = loadOthers;
  kysely.compareLibraries = compare;
  kysely.clearComparison = clearReport;
})(window.kysely = window.kysely || {});
