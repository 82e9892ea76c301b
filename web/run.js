// The run: one run of the program (kysely.js, src/main.cpp compiled to
// WebAssembly), its input and its output. The program reads lines, as
// from a terminal in its cooked mode:
//
// - lines entered before the program reads are kept for its reads, as a
//   console keeps them, and each request of the program gets at most one
//   of them, as a terminal's read() does;
// - a line typed ahead is echoed when a read takes it, as a console
//   echoes typed-ahead lines;
// - the end of input (Ctrl-D at the start of a line) answers every
//   request after it with no bytes;
// - what the program writes goes to the console as it comes.
//
// The status line says whether the program is running, waits for input or
// has ended, and with what exit status. What each read did is the reads'
// (reads.js), from what the harness reports (io-library.js). A run's
// program is the chosen library's (library.js).
(function (kysely) {
  "use strict";

  var AGAIN = "Kirjoita rivi ja paina Enter, niin ohjelma käynnistyy uudelleen ja " +
    "rivistä tulee sen ensimmäinen vastaus.";
  var STATUS = {
    running: "Ohjelma on käynnissä.",
    waiting: "Ohjelma odottaa syötettä. Kirjoita rivi ja paina Enter.",
    stopped: "Ohjelma keskeytettiin (Ctrl‑C).",
    crashed: "Ohjelma kaatui. Virhe:",
  };
  function notLoaded(script) {
    return "Ohjelma ei latautunut: tiedosto " + script + " puuttuu tai on rikki. " +
      "Pura verkkosivupaketti uudelleen ja avaa sivu sitten uudestaan.";
  }
  function ended(status) {
    return "Ohjelma päättyi (paluuarvo " + status + ").";
  }
  kysely.STATUS = STATUS;
  // How to run again is said above the console's line, where the next key
  // goes, so that the status line stays as short as in a run.
  kysely.AGAIN = AGAIN;

  // The program runs at most this long, in milliseconds, before the page
  // takes its turn again: a line of megabytes is read a buffer at a time,
  // and Ctrl-C must not wait for the last of them.
  var SLICE = 50;

  var encoder = new TextEncoder();
  var statusLine = document.getElementById("status");

  // What the tests read: the bytes the program wrote in this run and how
  // many runs have started; and input paths for bytes that no keyboard
  // types, and for a line that never ends: its bytes handed over again
  // each time the program has read them, so that its read is under way
  // for as long as the run goes on, however fast the machine.
  var page = {
    output: [],
    runs: 0,
    enter: function (bytes) {
      if (running()) {
        handOver(run, new Uint8Array(bytes));
      }
    },
    enterWithoutEnd: function (bytes) {
      if (running()) {
        run.withoutEnd = new Uint8Array(bytes);
        handOver(run, run.withoutEnd);
      }
    },
    endInput: function () {
      if (running()) {
        endOfInput(run);
      }
    },
  };
  window.kyselyPage = page;

  // The run under way, or the last one.
  var run = null;

  function running() {
    return run !== null && !run.over;
  }

  function setStatus(text) {
    statusLine.textContent = text;
  }

  // A new run; firstLine, if given, is its first line of input, typed
  // after the end of the last run, and echoed when the program reads it.
  function start(firstLine) {
    if (run) {
      // The run that this one replaces ends here, whatever it was doing:
      // its read never returns, and nothing of it is written or drawn.
      run.reads.replaced = true;
      run.over = true;
    }
    kysely.clearTranscript();
    kysely.clearComparison();
    page.output = [];
    page.runs += 1;
    var current = {
      // The lines handed over and not yet read, each {bytes, echo}, from
      // the first at head on: a request of the program takes at most one.
      queue: [],
      head: 0,
      // What fd_read handed to the program, in order.
      delivered: [],
      endOfInput: false,
      reader: null, // the program's read waiting for bytes
      over: false,
      // A terminal decodes what it is sent as a stream: a letter's bytes
      // may come in two writes.
      decoder: new TextDecoder("utf-8"),
      program: null,
      // What the learner typed in this run, as its link carries it: parts
      // of {text, ahead}, ahead where it was typed before the program asked
      // for it, else at a read's wait.
      typed: [],
      script: [], // what is still to be typed of a replayed run
      sliceStart: 0, // when the program last took its turn
      library: kysely.chosenLibrary(),
      compared: null, // the input that the other library was run on
      otherWaited: false, // whether it asked for more than that input
      withoutEnd: null, // the tests' line that never ends, if any
    };
    current.reads = new kysely.Reads(function (from, count) {
      return handedOver(current, from, count);
    }, page.output);
    run = current;
    setStatus(STATUS.running);
    kysely.setButtons();
    if (firstLine !== undefined) {
      typeAhead(current, firstLine + "\n");
      kysely.typed(current, firstLine + "\n", true);
      current.reads.showStrip();
    }
    kysely.showLink(current);
    // The program's WebAssembly is compiled as the instance is made, so
    // its create function returns the instance itself, ready to run.
    var loading = kysely.loadLibrary(current.library);
    loading.catch(function (error) {
      finish(current, notLoaded(kysely.libraryScript(current.library)), false);
    });
    loading.then(function (create) {
      return create({
      noInitialRun: true,
      readInput: function (room, deliver) {
        if (current.over) {
          return; // a stopped run's read never returns
        }
        current.reader = { room: room, deliver: deliver };
        current.reads.asked(hasInput(current));
        feed(current, false);
      },
      observe: function (reports, taken) {
        if (!current.over) {
          current.reads.observe(reports, taken);
        }
      },
      writeOutput: function (fd, bytes) {
        if (current.over) {
          return;
        }
        for (var i = 0; i < bytes.length; i++) {
          page.output.push(bytes[i]);
        }
        kysely.show(current.decoder.decode(bytes, { stream: true }));
      },
      });
    }).then(function (program) {
      current.program = program;
      current.sliceStart = performance.now();
      return program.ccall("main", "number", [], [], { async: true });
    }).then(function (status) {
      // What was handed over and never read is left.
      if (!current.over) {
        current.reads.finish(current.program._kysely_input_state());
      }
      finish(current, ended(status));
    }, function (error) {
      // The program stopped on a fault of its own or of its build, which
      // the console shows as the terminal shows a crash (where it did not
      // load, the status says so already).
      finish(current, STATUS.crashed + " " + error);
    });
  }

  // again: whether a new run can be started (not where the program did
  // not load), as the line above the console's field then says.
  function finish(current, text, again) {
    if (current.over) {
      return;
    }
    kysely.show(current.decoder.decode()); // a letter cut short, as U+FFFD
    current.over = true;
    current.reads.markWaiting(false);
    current.cannotRunAgain = again === false;
    if (!current.cannotRunAgain) {
      kysely.showHint(AGAIN);
    }
    setStatus(text);
    kysely.setButtons();
    kysely.replayEnded(current);
    compare(current);
  }

  // The other library on the same input, once the sentence is written.
  function compare(current) {
    var sentence = kysely.sentenceOf(page.output);
    if (sentence !== null) {
      kysely.compareLibraries(current, inputOf(current), current.endOfInput, sentence);
    }
  }

  // Everything handed over in a run, read or not.
  function inputOf(current) {
    return current.delivered.concat(current.queue.slice(current.head).map(function (line) {
      return line.bytes;
    }));
  }

  function hasInput(current) {
    return current.head < current.queue.length || current.endOfInput;
  }

  // Whether the run's read waits for the learner now: what is typed now
  // answers it.
  function waitsNow() {
    return running() && run.reader !== null && !hasInput(run);
  }

  // Hands the first line entered to a waiting read: at most the room it
  // has, the rest kept for its next request; nothing at the end of input.
  // After a slice of the program's time, the page takes its turn first;
  // a new slice begins with each turn of the page's (fresh).
  function feed(current, fresh) {
    if (fresh) {
      current.sliceStart = performance.now();
    }
    var reader = current.reader;
    if (!reader) {
      return;
    }
    if (!hasInput(current) && current.withoutEnd) {
      current.queue.push({ bytes: current.withoutEnd, echo: "" });
    }
    if (!hasInput(current)) {
      setStatus(STATUS.waiting);
      current.reads.markWaiting(true);
      kysely.replayWaiting(current);
      kysely.loadOthers(); // the first prompt is out
      compare(current);
      return;
    }
    if (performance.now() - current.sliceStart > SLICE) {
      if (!current.paused) {
        current.paused = true;
        setTimeout(function () {
          current.paused = false;
          if (!current.over) {
            feed(current, true);
          }
        }, 0);
      }
      return;
    }
    current.reader = null;
    var bytes = new Uint8Array(0);
    var line = current.queue[current.head];
    if (line) {
      if (line.echo) {
        kysely.showTyped(line.echo, line.bytes.length); // none of it read yet
        line.echo = "";
      }
      // A view of the line, not a copy: a pasted line of megabytes is
      // read a buffer at a time.
      bytes = line.bytes.subarray(0, Math.min(reader.room, line.bytes.length));
      line.bytes = line.bytes.subarray(bytes.length);
      if (line.bytes.length === 0) {
        current.queue[current.head++] = null;
      }
    }
    if (bytes.length > 0) {
      current.delivered.push(bytes);
    }
    setStatus(STATUS.running);
    current.reads.markWaiting(false);
    reader.deliver(bytes);
  }

  // Bytes for the program, as entered: fed at its next request.
  function handOver(current, bytes) {
    current.queue.push({ bytes: bytes, echo: "" });
    current.reads.scheduleStrip();
    feed(current, true);
  }

  // A line typed ahead of the reads, echoed when a read takes it, as a
  // console echoes typed-ahead lines; it is fed at the next request.
  function typeAhead(current, text) {
    current.queue.push({ bytes: encoder.encode(text), echo: text });
  }

  function endOfInput(current) {
    current.endOfInput = true;
    feed(current, true);
  }

  // Ctrl-C: the run stops where it is; the read under way says that it
  // was stopped, and what was handed over and never read is shown.
  function stop(current) {
    current.reads.stop();
    finish(current, STATUS.stopped);
  }

  // The bytes handed over, from start on, at most count of them: those
  // that fd_read delivered, then those still waiting in the queue.
  function handedOver(current, start, count) {
    var bytes = [];
    var position = 0;
    var parts = [current.delivered, current.queue];
    for (var list = 0; list < parts.length; list++) {
      var from = list === 0 ? 0 : current.head;
      for (var p = from; p < parts[list].length && bytes.length < count; p++) {
        var part = list === 0 ? parts[list][p] : parts[list][p].bytes;
        if (position + part.length > start) {
          var at = Math.max(0, start - position);
          var taken = part.subarray(at, at + Math.min(part.length - at, count - bytes.length));
          for (var i = 0; i < taken.length; i++) {
            bytes.push(taken[i]);
          }
        }
        position += part.length;
      }
    }
    return bytes;
  }

  kysely.compareRun = compare;
  kysely.running = running;
  kysely.run = function () { return run; };
  kysely.start = start;
  kysely.finish = finish;
  kysely.feed = function (current) { feed(current, true); };
  kysely.hasInput = hasInput;
  kysely.waitsNow = waitsNow;
  kysely.handOver = handOver;
  kysely.typeAhead = typeAhead;
  kysely.endOfInput = endOfInput;
  kysely.stop = stop;
})(window.kysely = window.kysely || {});
