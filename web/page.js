// kysely in a page: the program, compiled to WebAssembly (kysely.js), runs
// in a console made of the browser's own parts: a transcript of what the
// program wrote and what was typed, and below it a text field, the line
// being typed. The program reads lines, as from a terminal in its cooked
// mode, and the field is such a line, edited by the browser itself, so
// that every keyboard works in it: hardware keys, on-screen keyboards,
// input methods, autocorrect, screen readers.
//
// - Enter hands over the line and "\n" and echoes it into the transcript,
//   as a terminal echoes it; Enter that ends an input method's
//   composition only ends the composition;
// - Ctrl-D at the start of a line is the end of input (elsewhere it hands
//   over the line so far, without "\n"); Ctrl-C stops the run, unless text
//   is selected, which it then copies, as in a terminal window; two
//   buttons do the same for keyboards without Ctrl;
// - a pasted text's complete lines are handed over as if typed and
//   entered, in order; a last part without a line break stays in the
//   field;
// - lines entered before the program reads are kept for its reads, as a
//   console keeps them;
// - typed text goes in as UTF-8, so "ä" is two bytes;
// - the program's bytes are decoded as a UTF-8 terminal decodes them, a
//   byte that is no UTF-8 shown as U+FFFD, and never as HTML.
//
// The status line says whether the program is running, waits for input or
// has ended, and with what exit status. After the end, Enter or the
// button runs the dialogue again. Beside the console, the table of reads
// shows what each of the program's reads did to std::cin, as the
// program's own stream reports it (web/observer.cpp; below).
(function () {
  "use strict";

  var STATUS = {
    running: "Ohjelma on käynnissä.",
    waiting: "Ohjelma odottaa syötettä. Kirjoita rivi ja paina Enter.",
    stopped: "Ohjelma keskeytettiin (Ctrl-C). Enter käynnistää sen uudelleen.",
    crashed: "Ohjelma kaatui. Virhe:",
  };
  function ended(status) {
    return "Ohjelma päättyi (paluuarvo " + status + "). Enter käynnistää sen uudelleen.";
  }

  var statusLine = document.getElementById("status");
  var consoleBox = document.getElementById("console");
  var transcript = document.getElementById("transcript");
  var form = document.getElementById("line-form");
  var field = document.getElementById("line");
  var endInputButton = document.getElementById("end-input");
  var stopButton = document.getElementById("stop");
  var runAgain = document.getElementById("run-again");
  var encoder = new TextEncoder();
  var readRows = document.querySelectorAll("#reads tbody tr");
  var unreadLine = document.getElementById("unread");
  var strip = document.getElementById("strip");

  // What the tests read: the bytes the program wrote in this run and how
  // many runs have started; and an input path for bytes that no keyboard
  // types.
  var page = {
    output: [],
    runs: 0,
    enter: function (bytes) {
      if (running()) {
        handOver(run, new Uint8Array(bytes));
      }
    },
    endInput: function () {
      if (running()) {
        endOfInput(run);
      }
    },
  };
  window.kyselyPage = page;

  // One run of the program and its console.
  var run = null;

  function running() {
    return run !== null && !run.over;
  }

  function setStatus(text) {
    statusLine.textContent = text;
  }

  // Text at the end of the transcript, as text, never as markup; the
  // console keeps its newest line in view.
  function show(text) {
    if (text !== "") {
      transcript.appendChild(document.createTextNode(text));
      consoleBox.scrollTop = consoleBox.scrollHeight;
    }
  }

  function setButtons() {
    endInputButton.hidden = stopButton.hidden = !running();
    runAgain.hidden = running();
  }

  function start() {
    transcript.textContent = "";
    page.output = [];
    page.runs += 1;
    run = {
      pending: new Uint8Array(0), // handed over, not yet read
      endOfInput: false,
      reader: null, // the program's read waiting for bytes
      over: false,
      // A terminal decodes what it is sent as a stream: a letter's bytes
      // may come in two writes.
      decoder: new TextDecoder("utf-8"),
      reads: newReads(),
      program: null,
    };
    var current = run;
    clearReads();
    setStatus(STATUS.running);
    setButtons();
    // The program's WebAssembly is compiled as the instance is made, so
    // createKysely() returns the instance itself, ready to run.
    Promise.resolve(createKysely({
      noInitialRun: true,
      readInput: function (room, deliver) {
        if (current.over) {
          return; // a stopped run's read never returns
        }
        current.reader = { room: room, deliver: deliver };
        feed(current);
      },
      observe: function (kind, byte, state) {
        if (!current.over) {
          observe(current, kind, byte, state);
        }
      },
      writeOutput: function (fd, bytes) {
        if (current.over) {
          return;
        }
        for (var i = 0; i < bytes.length; i++) {
          page.output.push(bytes[i]);
        }
        show(current.decoder.decode(bytes, { stream: true }));
      },
    })).then(function (program) {
      current.program = program;
      return program.ccall("main", "number", [], [], { async: true });
    }).then(function (status) {
      // The reads that main made no call for, and the last one, end here,
      // with the state that std::cin has now; what was handed over and
      // never read is left.
      if (!current.over) {
        endReads(current, current.program._kysely_input_state());
        showUnread(current);
      }
      finish(current, ended(status));
    }, function (error) {
      // The program stopped on a fault of its own or of its build, which
      // the console shows as the terminal shows a crash.
      finish(current, STATUS.crashed + " " + error);
    });
  }

  function finish(current, text) {
    if (current.over) {
      return;
    }
    show(current.decoder.decode()); // a letter cut short, as U+FFFD
    current.over = true;
    setStatus(text);
    setButtons();
  }

  // Hands what has been entered to a waiting read: at most the room it
  // has, the rest kept for the next read; nothing at the end of input.
  function feed(current) {
    var reader = current.reader;
    if (!reader) {
      return;
    }
    if (current.pending.length === 0 && !current.endOfInput) {
      setStatus(STATUS.waiting);
      markWaiting(current, true);
      return;
    }
    current.reader = null;
    var count = Math.min(reader.room, current.pending.length);
    var bytes = current.pending.subarray(0, count);
    // A view of the rest, not a copy: a pasted line of megabytes is read
    // a buffer at a time.
    current.pending = current.pending.subarray(count);
    current.reads.delivered.push(bytes);
    setStatus(STATUS.running);
    markWaiting(current, false);
    reader.deliver(bytes);
  }

  function handOver(current, bytes) {
    var joined = new Uint8Array(current.pending.length + bytes.length);
    joined.set(current.pending);
    joined.set(bytes, current.pending.length);
    current.pending = joined;
    feed(current);
  }

  function endOfInput(current) {
    current.endOfInput = true;
    feed(current);
  }

  // Enter: the line and "\n" to the program, echoed. After the end, Enter
  // runs the dialogue again.
  function enterLine(text) {
    if (!running()) {
      start();
      return;
    }
    type(text + "\n");
  }

  // Text handed to the program as typed: echoed, then its bytes.
  function type(text) {
    show(text);
    handOver(run, encoder.encode(text));
  }

  // Ctrl-D: the end of input at the start of a line; elsewhere the line so
  // far, without "\n", and the cursor stays after it.
  function endOfLineOrInput() {
    if (!running()) {
      return;
    }
    var text = field.value;
    field.value = "";
    if (text === "") {
      endOfInput(run);
    } else {
      type(text);
    }
  }

  // Ctrl-C: the run stops where it is, and the terminal's "^C" shows it.
  function stop() {
    if (!running()) {
      return;
    }
    show(field.value + "^C\n");
    field.value = "";
    finish(run, STATUS.stopped);
  }

  // The table of reads: what each of the program's five reads did to
  // std::cin, as web/observer.cpp reports it from the program's own
  // stream. The reads follow the program's writes: the first prompt is
  // followed by the int read, the second by the float read, the third by
  // the char read, the sentence by the two get() calls. A read begins
  // where its sentry flushes the tied std::cout with nothing new written;
  // it ends where the next one begins, where the program writes again, or
  // where main returns, and its state is std::cin's then. A read that
  // makes no call at all, because the stream has failed, is seen only by
  // its absence: it ends, having taken nothing, with the next write or
  // the end.
  var READS_AFTER_WRITES = [[0], [1], [2], [3, 4]];
  var FORMATTED = 3; // the first three reads skip white space
  var STATE_BITS = [[4, "fail"], [2, "eof"], [1, "bad"]]; // in <ios> order below
  var STATE_NAMES = { fail: "failbit", eof: "eofbit", bad: "badbit" };

  function newReads() {
    return {
      list: [0, 1, 2, 3, 4].map(function (index) {
        return { index: index, taken: [], looked: null, waited: false, ended: false };
      }),
      writes: 0, // how many of the program's write groups have ended
      due: [], // the reads that follow the last write group, not yet begun
      current: null, // the read under way
      delivered: [], // what fd_read handed to the program, in order
      takenCount: 0,
    };
  }

  function observe(current, kind, byte, state) {
    var reads = current.reads;
    if (kind === "write") {
      endReads(current, state);
    } else if (kind === "flush") {
      reads.due = (READS_AFTER_WRITES[reads.writes] || []).slice();
      reads.writes += 1;
    } else if (kind === "empty flush") {
      if (reads.due.length > 0) {
        endRead(current, reads.current, state);
        reads.current = reads.list[reads.due.shift()];
      }
    } else if (reads.current) {
      var read = reads.current;
      if (kind === "look") {
        read.looked = byte;
      } else if (kind === "take") {
        read.looked = null;
        if (byte >= 0) {
          read.taken.push(byte);
          reads.takenCount += 1;
        }
      } else if (kind === "put back") {
        read.taken.pop();
        reads.takenCount -= 1;
        read.looked = byte;
      }
    }
  }

  // The read under way, and any that were due and never began, end.
  function endReads(current, state) {
    var reads = current.reads;
    endRead(current, reads.current, state);
    reads.current = null;
    reads.due.forEach(function (index) {
      endRead(current, reads.list[index], state);
    });
    reads.due = [];
  }

  function endRead(current, read, state) {
    if (!read || read.ended) {
      return;
    }
    read.ended = true;
    read.state = state;
    showRead(read);
    showStrip(current);
  }

  function isSpace(byte) { // the classic locale's white space
    return byte === 0x20 || (byte >= 0x09 && byte <= 0x0d);
  }

  function hexBytes(bytes) {
    return bytes.map(function (byte) {
      return (byte < 16 ? "0" : "") + byte.toString(16);
    }).join(" ");
  }

  function shownByte(byte) {
    if (byte === 0x20) return "␣";
    if (byte === 0x09) return "⇥";
    if (byte === 0x0a) return "↵";
    if (byte > 0x20 && byte < 0x7f) return String.fromCharCode(byte);
    return "\\x" + (byte < 16 ? "0" : "") + byte.toString(16).toUpperCase();
  }

  // At most this many bytes are drawn of a cell or the strip; a pasted
  // line of megabytes would fill the page.
  var SHOWN_AT_MOST = 200;

  function shownBytes(bytes) {
    var shown = bytes.slice(0, SHOWN_AT_MOST).map(shownByte).join("");
    return bytes.length > SHOWN_AT_MOST
      ? shown + " … (" + bytes.length + " tavua)" : shown;
  }

  function stateWords(state) {
    return STATE_BITS.filter(function (bit) { return state & bit[0]; })
      .map(function (bit) { return bit[1]; });
  }

  // A formatted read's sentry first takes the white space before the
  // answer: the taken bytes up to the first that is not white space.
  function skippedCount(read) {
    var skipped = 0;
    if (read.index < FORMATTED) {
      while (skipped < read.taken.length && isSpace(read.taken[skipped])) {
        skipped += 1;
      }
    }
    return skipped;
  }

  function parts(read) {
    var skipped = skippedCount(read);
    return { skipped: read.taken.slice(0, skipped), taken: read.taken.slice(skipped) };
  }

  function showRead(read) {
    var row = readRows[read.index];
    var split = parts(read);
    var bits = stateWords(read.state);
    row.dataset.skipped = hexBytes(split.skipped);
    row.dataset.taken = hexBytes(split.taken);
    row.dataset.state = bits.length ? bits.join(" ") : "good";
    row.dataset.waited = read.waited ? "yes" : "no";
    cell(row, "skipped", read.index < FORMATTED
      ? (split.skipped.length ? shownBytes(split.skipped) : "ei mitään") : "–");
    cell(row, "taken", split.taken.length ? shownBytes(split.taken) : "ei mitään");
    cell(row, "left", read.looked === null ? "–"
      : read.looked < 0 ? "syötteen loppu" : shownByte(read.looked));
    cell(row, "waited", read.waited ? "kyllä" : "ei");
    cell(row, "state", bits.length
      ? bits.map(function (bit) { return STATE_NAMES[bit]; }).join(" ")
      : "kunnossa (good)");
  }

  function cell(row, name, text) {
    row.querySelector("." + name).textContent = text;
  }

  function clearReads() {
    readRows.forEach(function (row) {
      ["skipped", "taken", "state", "waited"].forEach(function (name) {
        delete row.dataset[name];
      });
      row.removeAttribute("aria-current");
      row.querySelectorAll("td").forEach(function (td) { td.textContent = ""; });
    });
    markStatement(null);
    unreadLine.hidden = true;
    unreadLine.textContent = "";
    delete unreadLine.dataset.bytes;
    strip.textContent = "";
  }

  // While a read waits, its row and its statement in the code are marked.
  function markWaiting(current, waiting) {
    var read = current.reads.current;
    readRows.forEach(function (row) { row.removeAttribute("aria-current"); });
    markStatement(null);
    if (waiting && read) {
      read.waited = true;
      readRows[read.index].setAttribute("aria-current", "step");
      markStatement(read.index);
    }
  }

  function markStatement(index) {
    document.querySelectorAll("#source [aria-current]").forEach(function (element) {
      element.removeAttribute("aria-current");
    });
    if (index !== null) {
      var statement = document.getElementById("statement-" + (index + 1));
      statement.setAttribute("aria-current", "step");
      // Into view in the code's own box, the page staying where it is.
      var box = document.getElementById("source");
      box.scrollTop = statement.offsetTop - box.clientHeight / 2;
    }
  }

  // The bytes handed over, from start on, at most count of them: those
  // that fd_read delivered, then those still pending.
  function handedOver(current, start, count) {
    var bytes = [];
    var position = 0;
    var parts = current.reads.delivered.concat([current.pending]);
    for (var p = 0; p < parts.length && bytes.length < count; p++) {
      var part = parts[p];
      for (var i = Math.max(0, start - position); i < part.length && bytes.length < count; i++) {
        bytes.push(part[i]);
      }
      position += part.length;
    }
    return bytes;
  }

  function showUnread(current) {
    var bytes = handedOver(current, current.reads.takenCount, Infinity);
    unreadLine.dataset.bytes = hexBytes(bytes);
    unreadLine.textContent = "Lukematta jäi: " + (bytes.length ? shownBytes(bytes) : "ei mitään");
    unreadLine.hidden = false;
    showStrip(current);
  }

  // The first bytes handed over, in order, each coloured by the read that
  // took it; those not yet taken plain.
  function showStrip(current) {
    strip.textContent = "";
    var bytes = handedOver(current, 0, SHOWN_AT_MOST + 1);
    var owners = [];
    current.reads.list.forEach(function (read) {
      var skipped = skippedCount(read);
      for (var i = 0; i < read.taken.length && owners.length < SHOWN_AT_MOST; i++) {
        owners.push({ read: read.index, skipped: i < skipped });
      }
    });
    bytes.slice(0, SHOWN_AT_MOST).forEach(function (byte, position) {
      var span = document.createElement("span");
      var owner = owners[position];
      span.className = "byte" + (owner ? " read-" + (owner.read + 1) +
        (owner.skipped ? " skipped" : "") : " unread");
      span.textContent = shownByte(byte);
      strip.appendChild(span);
    });
    if (bytes.length > SHOWN_AT_MOST) {
      strip.appendChild(document.createTextNode(" …"));
    }
  }

  function textSelected() {
    var selection = window.getSelection();
    return (selection !== null && selection.toString() !== "") ||
      field.selectionStart !== field.selectionEnd;
  }

  form.addEventListener("submit", function (event) {
    event.preventDefault();
    var text = field.value;
    field.value = "";
    enterLine(text);
  });

  field.addEventListener("keydown", function (event) {
    if (event.isComposing || !event.ctrlKey || event.altKey || event.metaKey) {
      return;
    }
    var key = event.key.toLowerCase();
    if (key === "d") {
      event.preventDefault();
      endOfLineOrInput();
    } else if (key === "c" && !textSelected()) {
      event.preventDefault();
      stop();
    }
  });

  // A text field turns a pasted text's line breaks into spaces: the lines
  // are taken from the clipboard instead, each entered in turn.
  field.addEventListener("paste", function (event) {
    var text = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
    if (!/[\r\n]/.test(text)) {
      return; // one line: the field pastes it as it is
    }
    event.preventDefault();
    var before = field.value.slice(0, field.selectionStart);
    var after = field.value.slice(field.selectionEnd);
    var lines = (before + text + after).split(/\r\n|\r|\n/);
    var rest = lines.pop();
    field.value = "";
    lines.forEach(function (line) {
      if (running()) {
        type(line + "\n");
      }
    });
    field.value = rest;
    var caret = rest.length - after.length;
    field.setSelectionRange(caret, caret);
  });

  // A button takes the keyboard focus from the field; it goes back, so
  // that an on-screen keyboard stays open.
  function button(element, action) {
    element.addEventListener("click", function () {
      action();
      field.focus();
    });
  }
  button(endInputButton, endOfLineOrInput);
  button(stopButton, stop);
  button(runAgain, start);

  // A tap or click on the console puts the focus in its line, unless it
  // selected text to copy.
  consoleBox.addEventListener("click", function () {
    if (window.getSelection().toString() === "") {
      field.focus();
      field.scrollIntoView({ block: "nearest" });
    }
  });

  start();
  field.focus();
})();
