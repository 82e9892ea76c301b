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
// - Tab types a tab, as on a terminal; Esc and then Tab leaves the field,
//   so that a keyboard is never trapped in it;
// - a pasted text's complete lines are handed over as if typed and
//   entered, in order; a last part without a line break stays in the
//   field;
// - lines entered before the program reads are kept for its reads, as a
//   console keeps them, and each request of the program gets at most one
//   of them, as a terminal's read() does;
// - typed text goes in as UTF-8, so "ä" is two bytes;
// - the program's bytes are decoded as a UTF-8 terminal decodes them, a
//   byte that is no UTF-8 shown as U+FFFD, and never as HTML.
//
// The status line says whether the program is running, waits for input or
// has ended, and with what exit status. After the end, Enter runs the
// dialogue again, the line typed being its first answer, and so does the
// button. Beside the console, the table of reads shows what each of the
// program's reads did to std::cin, as the program's own stream reports it
// (web/observer.cpp; below).
(function () {
  "use strict";

  var AGAIN = "Kirjoita rivi ja paina Enter, niin ohjelma käynnistyy uudelleen ja " +
    "rivistä tulee sen ensimmäinen vastaus.";
  var STATUS = {
    running: "Ohjelma on käynnissä.",
    waiting: "Ohjelma odottaa syötettä. Kirjoita rivi ja paina Enter.",
    stopped: "Ohjelma keskeytettiin (Ctrl-C). " + AGAIN,
    crashed: "Ohjelma kaatui. Virhe:",
  };
  function ended(status) {
    return "Ohjelma päättyi (paluuarvo " + status + "). " + AGAIN;
  }

  // The program's reads and writes, in its order, as the build found them
  // in src/main.cpp: {read, formatted, variable} or {write: [parts]}, a
  // part being a literal's text or {variable}.
  var PROGRAM = JSON.parse(document.getElementById("program-list").textContent);
  var READS = PROGRAM.filter(function (entry) { return "read" in entry; });
  var WRITES = PROGRAM.filter(function (entry) { return "write" in entry; });
  // The reads that follow each write, by their index in READS: a read
  // waits for the write before it to be flushed, which each of the
  // program's writes does with std::endl.
  var READS_AFTER_WRITES = WRITES.map(function () { return []; });
  (function () {
    var writes = -1;
    var reads = 0;
    PROGRAM.forEach(function (entry) {
      if ("write" in entry) {
        writes += 1;
      } else if (writes >= 0) {
        READS_AFTER_WRITES[writes].push(reads++);
      }
    });
  })();

  var statusLine = document.getElementById("status");
  var consoleBox = document.getElementById("console");
  var transcript = document.getElementById("transcript");
  var form = document.getElementById("line-form");
  var field = document.getElementById("line");
  var waitingRead = document.getElementById("waiting-read");
  var endInputButton = document.getElementById("end-input");
  var stopButton = document.getElementById("stop");
  var runAgain = document.getElementById("run-again");
  var encoder = new TextEncoder();
  var readRows = document.querySelectorAll("#reads tbody tr");
  var unreadLine = document.getElementById("unread");
  var strip = document.getElementById("strip");
  var runLink = document.getElementById("run-link");
  var copyLink = document.getElementById("copy-link");
  var copyResult = document.getElementById("copy-result");
  var linkProblem = document.getElementById("link-problem");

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
      if (document.activeElement === field) {
        field.scrollIntoView({ block: "nearest" }); // on a phone too
      }
    }
  }

  function setButtons() {
    endInputButton.hidden = stopButton.hidden = !running();
    runAgain.hidden = running();
  }

  // A new run; firstLine, if given, is its first line of input, typed
  // after the end of the last run, and echoed when the program reads it.
  function start(firstLine) {
    transcript.textContent = "";
    page.output = [];
    page.runs += 1;
    run = {
      // The lines handed over and not yet read, each {bytes, echo}: a
      // request of the program takes at most one.
      queue: [],
      endOfInput: false,
      reader: null, // the program's read waiting for bytes
      over: false,
      // A terminal decodes what it is sent as a stream: a letter's bytes
      // may come in two writes.
      decoder: new TextDecoder("utf-8"),
      reads: newReads(),
      program: null,
      typed: "", // what the learner typed in this run, as its link carries it
      script: [], // what is still to be typed of a replayed run
    };
    var current = run;
    clearReads();
    setStatus(STATUS.running);
    setButtons();
    if (firstLine !== undefined) {
      typeAhead(current, firstLine + "\n");
      showStrip(current);
    }
    showLink(current);
    // The program's WebAssembly is compiled as the instance is made, so
    // createKysely() returns the instance itself, ready to run.
    Promise.resolve(createKysely({
      noInitialRun: true,
      readInput: function (room, deliver) {
        if (current.over) {
          return; // a stopped run's read never returns
        }
        current.reader = { room: room, deliver: deliver };
        var read = current.reads.current;
        if (read) {
          read.asked = Math.max(read.asked, hasInput(current) ? ASKED.ready : ASKED.waited);
        }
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
        showStored(current);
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
    markWaiting(current, false);
    setStatus(text);
    setButtons();
    if (current.script.length > 0) {
      // A link that typed on past the program's end: what it did not type.
      var rest = current.script.map(function (next) { return next.text + next.key; }).join("");
      current.script = [];
      linkProblem.textContent = "Linkin loppua ei kirjoitettu, koska ohjelma päättyi " +
        "ennen sitä: ";
      linkProblem.appendChild(bytesElement(Array.from(encoder.encode(rest))));
      linkProblem.hidden = false;
    }
  }

  function hasInput(current) {
    return current.queue.length > 0 || current.endOfInput;
  }

  // Hands the first line entered to a waiting read: at most the room it
  // has, the rest kept for its next request; nothing at the end of input.
  function feed(current) {
    var reader = current.reader;
    if (!reader) {
      return;
    }
    if (!hasInput(current)) {
      setStatus(STATUS.waiting);
      markWaiting(current, true);
      if (current.script.length > 0) {
        // A replayed run: the next line is typed once the program waits
        // for it, after this read has begun its wait.
        setTimeout(function () { typeNext(current); }, 0);
      }
      return;
    }
    current.reader = null;
    var bytes = new Uint8Array(0);
    var line = current.queue[0];
    if (line) {
      if (line.echo) {
        show(line.echo);
        line.echo = "";
      }
      // A view of the line, not a copy: a pasted line of megabytes is
      // read a buffer at a time.
      bytes = line.bytes.subarray(0, Math.min(reader.room, line.bytes.length));
      line.bytes = line.bytes.subarray(bytes.length);
      if (line.bytes.length === 0) {
        current.queue.shift();
      }
    }
    current.reads.delivered.push(bytes);
    setStatus(STATUS.running);
    markWaiting(current, false);
    reader.deliver(bytes);
  }

  function handOver(current, bytes) {
    current.queue.push({ bytes: bytes, echo: "" });
    scheduleStrip(current);
    feed(current);
  }

  // A line typed ahead of the reads, echoed when a read takes it, as a
  // console echoes typed-ahead lines; it is fed at the next request.
  function typeAhead(current, text) {
    current.queue.push({ bytes: encoder.encode(text), echo: text });
    typed(current, text);
  }

  function endOfInput(current) {
    current.endOfInput = true;
    feed(current);
  }

  // Enter: the line and "\n" to the program, echoed. After the end, Enter
  // runs the dialogue again, with the line as its first answer.
  function enterLine(text) {
    if (!running()) {
      // An empty Enter keeps the ended run to look at; a line starts the
      // next run with it.
      if (text !== "") {
        clearLinkProblem();
        start(text);
      }
      return;
    }
    typed(run, text + "\n");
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
    typed(run, text + "\x04");
    if (text === "") {
      endOfInput(run);
    } else {
      type(text);
    }
  }

  // Ctrl-C: the run stops where it is, and the terminal's "^C" shows it;
  // the read under way says that it was stopped, and what was handed
  // over and never read is shown.
  function stop() {
    if (!running()) {
      return;
    }
    typed(run, field.value + "\x03");
    show(field.value + "^C\n");
    field.value = "";
    var read = run.reads.current;
    if (read && !read.ended) {
      read.stopped = true;
      endRead(run, read, run.reads.lastState);
    }
    showUnread(run);
    finish(run, STATUS.stopped);
  }

  // The table of reads: what each of the program's reads did to std::cin,
  // as web/observer.cpp reports it from the program's own stream. The
  // reads follow the program's writes (READS_AFTER_WRITES). A read begins
  // where its sentry flushes the tied std::cout with nothing new written;
  // it ends where the next one begins, where the program writes again, or
  // where main returns, and its state is std::cin's then. A read that
  // makes no call at all, because the stream has failed, is seen only by
  // its absence: it ends, having begun nothing and taken nothing, with
  // the next write or the end; it returned at once.
  var STATE_BITS = [[4, "fail"], [2, "eof"], [1, "bad"]]; // in <ios> order below
  var STATE_NAMES = { fail: "failbit", eof: "eofbit", bad: "badbit" };
  // Whether a read asked for input: no request; a request that found a
  // line already handed over; a request that waited for the learner.
  var ASKED = { no: 0, ready: 1, waited: 2 };
  var WAITED = ["no", "ready", "yes"];
  var WAITED_WORDS = ["ei", "ei: rivi oli jo annettu", "kyllä"];

  function newReads() {
    return {
      list: READS.map(function (entry, index) {
        return { index: index, entry: entry, taken: [], looked: null, asked: ASKED.no,
                 begun: false, ended: false, stopped: false, start: 0 };
      }),
      writes: 0, // how many of the program's write groups have ended
      writeStarts: [], // where each write group begins in the output
      due: [], // the reads that follow the last write group, not yet begun
      current: null, // the read under way
      delivered: [], // what fd_read handed to the program, in order
      takenCount: 0,
      lastState: 0,
      stored: null, // each variable's value, as the sentence shows it
    };
  }

  function observe(current, kind, byte, state) {
    var reads = current.reads;
    reads.lastState = state;
    if (kind === "write") {
      endReads(current, state);
      reads.writeStarts.push(page.output.length);
    } else if (kind === "flush") {
      reads.due = (READS_AFTER_WRITES[reads.writes] || []).slice();
      reads.writes += 1;
      showStored(current);
    } else if (kind === "empty flush") {
      if (reads.due.length > 0) {
        endRead(current, reads.current, state);
        reads.current = reads.list[reads.due.shift()];
        reads.current.begun = true;
        reads.current.start = reads.takenCount;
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
    if (!read.begun) {
      read.start = current.reads.takenCount;
    }
    showRead(current, read);
    scheduleStrip(current);
  }

  // The values that the program's sentence shows, found in its output: a
  // write that inserts variables is its literals with each variable's
  // value between them, as the stream wrote it.
  function showStored(current) {
    var reads = current.reads;
    if (reads.stored) {
      return;
    }
    WRITES.forEach(function (entry, index) {
      var begin = reads.writeStarts[index];
      var end = index + 1 < reads.writeStarts.length
        ? reads.writeStarts[index + 1] : page.output.length;
      if (begin === undefined || index >= reads.writes) {
        return; // not written whole yet
      }
      var values = valuesOf(entry.write, page.output.slice(begin, end));
      if (values) {
        reads.stored = Object.assign(reads.stored || {}, values);
      }
    });
    if (reads.stored) {
      reads.list.forEach(function (read) {
        if (read.ended) {
          showRead(current, read);
        }
      });
    }
  }

  function valuesOf(parts, bytes) {
    var values = {};
    var position = 0;
    var found = false;
    for (var p = 0; p < parts.length; p++) {
      var part = parts[p];
      if (typeof part === "string") {
        var literal = Array.from(encoder.encode(part));
        if (!sameBytes(bytes, position, literal)) {
          return null;
        }
        position += literal.length;
      } else {
        var next = parts[p + 1];
        var end = bytes.length;
        if (typeof next === "string") {
          end = indexOfBytes(bytes, Array.from(encoder.encode(next)), position);
          if (end < 0) {
            return null;
          }
        }
        values[part.variable] = bytes.slice(position, end);
        position = end;
        found = true;
      }
    }
    return found ? values : null;
  }

  function sameBytes(bytes, at, wanted) {
    for (var i = 0; i < wanted.length; i++) {
      if (bytes[at + i] !== wanted[i]) {
        return false;
      }
    }
    return true;
  }

  function indexOfBytes(bytes, wanted, from) {
    for (var at = from; at + wanted.length <= bytes.length; at++) {
      if (sameBytes(bytes, at, wanted)) {
        return at;
      }
    }
    return -1;
  }

  function isSpace(byte) { // the classic locale's white space
    return byte === 0x20 || (byte >= 0x09 && byte <= 0x0d);
  }

  function hexBytes(bytes) {
    return bytes.map(function (byte) {
      return (byte < 16 ? "0" : "") + byte.toString(16);
    }).join(" ");
  }

  // A value as the tests read it: printable ASCII as itself, any other
  // byte in two lower-case hex digits.
  function storedText(bytes) {
    return bytes.map(function (byte) {
      return byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte)
        : (byte < 16 ? "0" : "") + byte.toString(16);
    }).join("");
  }

  // A byte as the table shows it: printable ASCII as itself; white space
  // and every other byte as a key in a box.
  function shownByte(byte) {
    if (byte === 0x20) return "␣";
    if (byte === 0x09) return "⇥";
    if (byte === 0x0a) return "↵";
    if (byte > 0x20 && byte < 0x7f) return String.fromCharCode(byte);
    return "\\x" + (byte < 16 ? "0" : "") + byte.toString(16).toUpperCase();
  }

  function isKey(byte) {
    return !(byte > 0x20 && byte < 0x7f);
  }

  // At most this many bytes are drawn of a cell or the strip; a pasted
  // line of megabytes would fill the page.
  var SHOWN_AT_MOST = 200;

  // Bytes as elements: printable runs as text, keys boxed; they may wrap
  // between bytes, never inside a word of the page's own.
  function bytesElement(bytes) {
    var element = document.createElement("span");
    element.className = "bytes";
    var text = "";
    bytes.slice(0, SHOWN_AT_MOST).forEach(function (byte) {
      if (isKey(byte)) {
        if (text) element.appendChild(document.createTextNode(text));
        text = "";
        var key = document.createElement("span");
        key.className = "byte";
        key.textContent = shownByte(byte);
        element.appendChild(key);
      } else {
        text += shownByte(byte);
      }
    });
    if (text) element.appendChild(document.createTextNode(text));
    if (bytes.length > SHOWN_AT_MOST) {
      element.appendChild(document.createTextNode(" … (" + bytes.length + " tavua)"));
    }
    return element;
  }

  // The UTF-8 letter that the byte at a position of the input is part of:
  // {letter, bytes, number} (its bytes, and which of them this one is), or
  // null for a byte of its own.
  var letterDecoder = new TextDecoder("utf-8");

  function letterAt(current, position) {
    var from = Math.max(0, position - 3);
    var around = handedOver(current, from, position - from + 4);
    for (var lead = position - from; lead >= 0; lead--) {
      var byte = around[lead];
      var length = byte >= 0xf0 && byte <= 0xf4 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc2 ? 2 : 0;
      if (byte >= 0x80 && byte < 0xc0) {
        continue; // a continuation byte: the lead is before it
      }
      if (length === 0 || lead + length <= position - from) {
        return null;
      }
      var sequence = around.slice(lead, lead + length);
      if (sequence.length < length ||
          sequence.slice(1).some(function (b) { return b < 0x80 || b >= 0xc0; })) {
        return null;
      }
      var letter = letterDecoder.decode(new Uint8Array(sequence));
      return { letter: letter, bytes: sequence, number: position - from - lead + 1 };
    }
    return null;
  }

  // What the bytes at these positions are of UTF-8 letters, in words.
  function lettersNote(current, start, count) {
    var notes = [];
    for (var i = 0; i < Math.min(count, SHOWN_AT_MOST); i++) {
      var found = letterAt(current, start + i);
      if (found) {
        notes.push("merkin " + found.letter + " " + found.number + ". tavu (" +
          found.letter + " = " + found.bytes.map(shownByte).join("") + ")");
      }
    }
    return notes.join(", ");
  }

  function stateWords(state) {
    return STATE_BITS.filter(function (bit) { return state & bit[0]; })
      .map(function (bit) { return bit[1]; });
  }

  // A formatted read's sentry first takes the white space before the
  // answer: the taken bytes up to the first that is not white space.
  function skippedCount(read) {
    var skipped = 0;
    if (read.entry.formatted) {
      while (skipped < read.taken.length && isSpace(read.taken[skipped])) {
        skipped += 1;
      }
    }
    return skipped;
  }

  function showRead(current, read) {
    var row = readRows[read.index];
    var skipped = skippedCount(read);
    var taken = read.taken.slice(skipped);
    var bits = stateWords(read.state);
    var stored = read.entry.formatted && current.reads.stored
      ? current.reads.stored[read.entry.variable] : undefined;
    row.dataset.skipped = hexBytes(read.taken.slice(0, skipped));
    row.dataset.taken = hexBytes(taken);
    row.dataset.state = bits.length ? bits.join(" ") : "good";
    row.dataset.waited = WAITED[read.asked];
    row.dataset.stored = stored ? storedText(stored) : "";
    setFlag(row, "returnedAtOnce", !read.begun);
    setFlag(row, "stopped", read.stopped);

    if (!read.entry.formatted) {
      cell(row, "skipped", "–");
    } else if (skipped === 0) {
      cell(row, "skipped", "ei mitään");
    } else {
      cell(row, "skipped", bytesElement(read.taken.slice(0, skipped)));
    }
    if (!read.begun) {
      cell(row, "taken", "ei mitään: palasi heti, koska syötevirran tila ei ollut " +
        "kunnossa (good)");
    } else if (taken.length === 0) {
      cell(row, "taken", "ei mitään");
    } else {
      var note = lettersNote(current, read.start + skipped, taken.length);
      cell(row, "taken", bytesElement(taken), note);
    }
    if (read.looked === null) {
      cell(row, "left", "–");
    } else if (read.looked < 0) {
      cell(row, "left", "syötteen loppu");
    } else {
      cell(row, "left", bytesElement([read.looked]),
        lettersNote(current, read.start + read.taken.length, 1));
    }
    if (!read.entry.formatted) {
      cell(row, "stored", "–");
    } else if (stored && !read.begun) {
      cell(row, "stored", bytesElement(stored), "(alkuarvo: lukeminen ei tallentanut mitään)");
    } else if (stored) {
      cell(row, "stored", bytesElement(stored));
    } else {
      cell(row, "stored", "");
    }
    cell(row, "waited", WAITED_WORDS[read.asked]);
    if (read.stopped) {
      cell(row, "state", "lukeminen keskeytettiin (Ctrl-C)");
    } else {
      cell(row, "state", bits.length
        ? bits.map(function (bit) { return STATE_NAMES[bit]; }).join(" ")
        : "kunnossa (good)");
    }
  }

  function setFlag(row, name, on) {
    if (on) {
      row.dataset[name] = "yes";
    } else {
      delete row.dataset[name];
    }
  }

  // A cell's content: a text or an element, and a note after it.
  function cell(row, name, content, note) {
    var td = row.querySelector("." + name);
    td.textContent = "";
    td.appendChild(typeof content === "string" ? document.createTextNode(content) : content);
    if (note) {
      var small = document.createElement("span");
      small.className = "note";
      small.textContent = " " + note;
      td.appendChild(small);
    }
  }

  function clearReads() {
    readRows.forEach(function (row) {
      ["skipped", "taken", "state", "waited", "stored", "returnedAtOnce", "stopped"]
        .forEach(function (name) { delete row.dataset[name]; });
      row.removeAttribute("aria-current");
      row.querySelectorAll("td").forEach(function (td) { td.textContent = ""; });
    });
    markStatement(null);
    unreadLine.hidden = true;
    unreadLine.textContent = "";
    delete unreadLine.dataset.bytes;
    strip.textContent = "";
  }

  // While a read waits, its row and its statement in the code are marked,
  // and the line above the field names it.
  function markWaiting(current, waiting) {
    var read = current.reads.current;
    readRows.forEach(function (row) { row.removeAttribute("aria-current"); });
    markStatement(null);
    waitingRead.hidden = true;
    if (waiting && read && !current.over) {
      readRows[read.index].setAttribute("aria-current", "step");
      markStatement(read.index);
      waitingRead.textContent = "Odottaa syötettä: ";
      var code = document.createElement("code");
      code.textContent = read.entry.read;
      waitingRead.appendChild(code);
      waitingRead.hidden = false;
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
  // that fd_read delivered, then those still waiting in the queue.
  function handedOver(current, start, count) {
    var bytes = [];
    var position = 0;
    var parts = current.reads.delivered.concat(current.queue.map(function (line) {
      return line.bytes;
    }));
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
    unreadLine.textContent = "Lukematta jäi: ";
    unreadLine.appendChild(bytes.length ? bytesElement(bytes)
      : document.createTextNode("ei mitään"));
    unreadLine.hidden = false;
    showStrip(current);
  }

  // The strip is drawn again at most once a frame: a paste of thousands of
  // lines hands over each of them.
  function scheduleStrip(current) {
    if (!current.stripPending) {
      current.stripPending = true;
      (window.requestAnimationFrame || window.setTimeout)(function () {
        current.stripPending = false;
        if (current === run) {
          showStrip(current);
        }
      });
    }
  }

  // The first bytes handed over, in order, each coloured and numbered by
  // the read that took it; those not yet taken plain.
  function showStrip(current) {
    strip.textContent = "";
    var bytes = handedOver(current, 0, SHOWN_AT_MOST + 1);
    var owners = [];
    current.reads.list.forEach(function (read) {
      var skipped = skippedCount(read);
      for (var i = 0; i < read.taken.length && read.start + i < SHOWN_AT_MOST; i++) {
        owners[read.start + i] = { read: read.index, skipped: i < skipped };
      }
    });
    bytes.slice(0, SHOWN_AT_MOST).forEach(function (byte, position) {
      var span = document.createElement("span");
      var owner = owners[position];
      span.className = "byte" + (owner ? " read-" + (owner.read + 1) +
        (owner.skipped ? " skipped" : "") : " unread");
      span.textContent = shownByte(byte);
      var number = document.createElement("small");
      number.textContent = owner ? String(owner.read + 1) : "–";
      span.appendChild(number);
      strip.appendChild(span);
    });
    if (bytes.length > SHOWN_AT_MOST) {
      strip.appendChild(document.createTextNode(" …"));
    }
  }

  // The legend of the strip: each read's number and statement.
  (function () {
    var legend = document.getElementById("legend");
    legend.appendChild(document.createTextNode("Tavun alla oleva numero kertoo, mikä " +
      "lukeminen otti tai ohitti sen: "));
    READS.forEach(function (entry, index) {
      var mark = document.createElement("span");
      mark.className = "byte read-" + (index + 1);
      mark.textContent = String(index + 1);
      legend.appendChild(mark);
      var code = document.createElement("code");
      code.textContent = entry.read.replace(/;$/, "");
      legend.appendChild(document.createTextNode(" "));
      legend.appendChild(code);
      legend.appendChild(document.createTextNode(index + 1 < READS.length ? ", " : ". "));
    });
    legend.appendChild(document.createTextNode("Katkoviivalla reunustettu tavu on " +
      "ohitettu tyhjämerkki; tavu, jonka alla on –, on vielä lukematta."));
  })();

  // What was typed in a run, and its link: index.html#syote= and the typed
  // text, percent-encoded UTF-8, each line ending in %0A, each press of
  // Ctrl-D a %04 (after text: that text handed over without a newline),
  // each Ctrl-C a %03 (after the text it found in the line).
  var LINK_KEY = "syote";
  var LINK_MOST = 64 * 1024;

  function typed(current, text) {
    current.typed += text;
    showLink(current);
  }

  function linkBase() {
    return location.href.replace(/#.*$/, "");
  }

  function showLink(current) {
    var fragment = "";
    try {
      fragment = current.typed === "" ? "" : "#" + LINK_KEY + "=" + encodeURIComponent(current.typed);
    } catch (error) {
      fragment = ""; // a text that is no Unicode (a lone surrogate) has no link
    }
    runLink.value = linkBase() + fragment;
    copyResult.textContent = "";
  }

  // A replayed run types its text as a learner would: each line, or the
  // text before a Ctrl-D, once the program waits for it.
  function segments(text) {
    var list = [];
    var pattern = /([^\n\x03\x04]*)([\n\x03\x04])/g;
    var match;
    var end = 0;
    while ((match = pattern.exec(text)) !== null) {
      list.push({ text: match[1], key: match[2] });
      end = pattern.lastIndex;
    }
    if (end < text.length) {
      list.push({ text: text.slice(end), key: "" }); // left in the line, as typed
    }
    return list;
  }

  function replay(text) {
    start();
    run.script = segments(text);
    typeNext(run);
  }

  function typeNext(current) {
    if (current !== run || !running() || current.reader === null ||
        hasInput(current) || current.script.length === 0) {
      return;
    }
    var next = current.script.shift();
    if (next.key === "\n") {
      enterLine(next.text);
    } else if (next.key === "\x04") {
      field.value = next.text;
      endOfLineOrInput();
    } else if (next.key === "\x03") {
      field.value = next.text;
      stop();
    } else {
      field.value = next.text;
    }
  }

  // The input that the page's link carries, or null; a broken link is
  // said above the console, and the program runs with nothing typed.
  function clearLinkProblem() {
    linkProblem.hidden = true;
    linkProblem.textContent = "";
  }

  function linkInput() {
    var fragment = location.hash.replace(/^#/, "");
    clearLinkProblem();
    if (fragment === "") {
      return null;
    }
    var problem = null;
    var input = null;
    if (fragment.length > LINK_MOST) {
      problem = "se on yli 64 KiB pitkä";
    } else {
      fragment.split("&").forEach(function (pair) {
        var equals = pair.indexOf("=");
        var key = equals < 0 ? pair : pair.slice(0, equals);
        if (problem !== null) {
          return;
        }
        if (key !== LINK_KEY) {
          problem = "siinä on tuntematon avain ”" + key + "”; sivu tuntee vain avaimen ”" +
            LINK_KEY + "”";
          return;
        }
        try {
          input = decodeURIComponent(pair.slice(equals + 1));
        } catch (error) {
          problem = "sen loppu on vioittunut, eikä sitä voi lukea tekstiksi " +
            "(se ei ole prosenttikoodattua UTF-8-tekstiä)";
        }
      });
    }
    if (problem !== null) {
      linkProblem.textContent = "Linkki on rikki: " + problem +
        ". Ohjelma käynnistyi ilman syötettä.";
      linkProblem.hidden = false;
      return null;
    }
    return input;
  }

  function startFromLink() {
    var input = linkInput();
    if (input === null) {
      start();
    } else {
      replay(input);
    }
  }

  window.addEventListener("hashchange", function () {
    if (run && !run.over) {
      finish(run, STATUS.stopped);
    }
    startFromLink();
  });

  copyLink.addEventListener("click", function () {
    var done = function () { copyResult.textContent = "Linkki kopioitiin."; };
    var byHand = function () {
      runLink.focus();
      runLink.select();
      copyResult.textContent = "Selain ei antanut kopioida: linkki on valittuna, " +
        "kopioi se itse (Ctrl-C).";
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(runLink.value).then(done, byHand);
    } else {
      byHand();
    }
  });

  // The inputs worth trying, each a button that replays it.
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
          replay(example.endOfInput ? "\x04"
            : example.lines.map(function (line) { return line + "\n"; }).join(""));
          field.focus();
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
            // A hyphen inside a word (raja-arvo, 1e-4:n) does not end a line.
            item.appendChild(document.createTextNode(part.replace(/(^|\S)-(?=\S)/g, "$1\u2011")));
          }
        });
        list.appendChild(item);
      });
  })();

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

  // Esc then Tab leaves the field; Tab alone types a tab.
  var escaped = false;
  field.addEventListener("keydown", function (event) {
    var wasEscaped = escaped;
    escaped = event.key === "Escape";
    if (event.isComposing || event.altKey || event.metaKey) {
      return;
    }
    if (event.key === "Tab" && !event.ctrlKey) {
      if (!wasEscaped) {
        event.preventDefault();
        field.setRangeText("\t", field.selectionStart, field.selectionEnd, "end");
      }
      return;
    }
    if (!event.ctrlKey) {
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
    // All of them are handed over before the program reads again, each
    // echoed as its read takes it, as a console echoes typed-ahead lines.
    if (running()) {
      lines.forEach(function (line) {
        typeAhead(run, line + "\n");
      });
      scheduleStrip(run);
      feed(run);
    }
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
  button(runAgain, function () { clearLinkProblem(); start(); });

  // A tap or click on the console puts the focus in its line, unless it
  // selected text to copy.
  consoleBox.addEventListener("click", function () {
    if (window.getSelection().toString() === "") {
      field.focus();
      field.scrollIntoView({ block: "nearest" });
    }
  });

  startFromLink();
  field.focus();
})();
