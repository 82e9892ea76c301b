// The reads: what each of the program's reads did to std::cin, as
// web/observer.cpp reports it from the program's own stream, drawn in the
// table of reads, in the strip of bytes below it and in the code, where
// the read that waits is marked.
//
// The program's reads and writes, in its order, are the list that the
// build made of src/main.cpp (web/program-list.cmake): {read, formatted,
// variable} or {write: [parts]}, a part being a literal's text or
// {variable}. Everything here that is a fact of the program comes from
// it: the table's rows are its reads (the build wrote them), and so are
// the strip's numbers and colours, the legend, which reads skip white
// space, and which reads follow which write.
//
// A read begins where its sentry flushes the tied std::cout with nothing
// new written; it ends where the next one begins, where the program
// writes again, or where main returns, and its state is std::cin's then.
// A read that makes no call at all, because the stream has failed, is
// seen only by its absence: it ends, having begun nothing and taken
// nothing, with the next write or the end; it returned at once.
(function (kysely) {
  "use strict";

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

  var STATE_BITS = [[4, "fail"], [2, "eof"], [1, "bad"]]; // in <ios> order below
  var STATE_NAMES = { fail: "failbit", eof: "eofbit", bad: "badbit" };
  // Whether a read asked for input: no request; a request that found a
  // line already handed over; a request that waited for the learner.
  var ASKED = { no: 0, ready: 1, waited: 2 };
  var WAITED = ["no", "ready", "yes"];
  var WAITED_WORDS = ["ei", "ei: rivi oli jo annettu", "kyllä"];
  // The colours of page.css, .colour-1 to .colour-8, one a read in turn;
  // a ninth read has the first one's colour again, and its own number.
  var COLOURS = 8;
  // At most this many bytes are drawn of a cell or the strip; a pasted
  // line of megabytes would fill the page.
  var SHOWN_AT_MOST = 200;

  var encoder = new TextEncoder();
  var letterDecoder = new TextDecoder("utf-8");
  var readRows = document.querySelectorAll("#reads tbody tr");
  var unreadLine = document.getElementById("unread");
  var strip = document.getElementById("strip");
  var waitingRead = document.getElementById("waiting-read");

  // The bytes that a read took, kept as the copies of what the harness
  // handed over: a read of megabytes is not a megabyte of calls.
  function Taken() {
    this.chunks = [];
    this.length = 0;
  }

  Taken.prototype.append = function (bytes) {
    if (bytes.length > 0) {
      this.chunks.push(bytes.slice());
      this.length += bytes.length;
    }
  };

  Taken.prototype.pop = function () { // a byte put back
    if (this.length === 0) {
      return;
    }
    var last = this.chunks.length - 1;
    this.chunks[last] = this.chunks[last].subarray(0, this.chunks[last].length - 1);
    if (this.chunks[last].length === 0) {
      this.chunks.pop();
    }
    this.length -= 1;
  };

  // calls back with each byte from start on, until it answers false
  Taken.prototype.each = function (start, callback) {
    var position = 0;
    for (var c = 0; c < this.chunks.length; c++) {
      var chunk = this.chunks[c];
      for (var i = Math.max(0, start - position); i < chunk.length; i++) {
        if (callback(chunk[i]) === false) {
          return;
        }
      }
      position += chunk.length;
    }
  };

  // The bytes from start to end, as an array.
  Taken.prototype.slice = function (start, end) {
    var bytes = [];
    var wanted = Math.min(end, this.length) - start;
    if (wanted > 0) {
      this.each(start, function (byte) {
        bytes.push(byte);
        return bytes.length < wanted;
      });
    }
    return bytes;
  };

  function colour(index) {
    return "colour-" + (index % COLOURS + 1);
  }

  // The reads of one run. bytesFrom(start, count) gives the bytes handed
  // over to the program, from start on, at most count of them; output is
  // the array of the bytes that the program wrote.
  function Reads(bytesFrom, output) {
    this.bytesFrom = bytesFrom;
    this.output = output;
    this.list = READS.map(function (entry, index) {
      return { index: index, entry: entry, taken: new Taken(), looked: null, asked: ASKED.no,
               begun: false, ended: false, stopped: false, start: 0 };
    });
    this.writes = 0; // how many of the program's write groups have ended
    this.writeStarts = []; // where each write group begins in the output
    this.due = []; // the reads that follow the last write group, not yet begun
    this.current = null; // the read under way
    this.takenCount = 0;
    this.lastState = 0;
    this.stored = null; // each variable's value, as the sentence shows it
    this.stripPending = false;
    this.over = false;
    clear();
  }

  // The program asks for input: whether a line was there already.
  Reads.prototype.asked = function (ready) {
    if (this.current) {
      this.current.asked = Math.max(this.current.asked, ready ? ASKED.ready : ASKED.waited);
    }
  };

  // What the harness reports, in order (io-library.js): three ints a
  // report, what happened (observer.cpp's report_kind), the byte and
  // std::cin's state then; bytes taken one after another are one report
  // of how many, the bytes being the next ones of taken.
  var REPORTS = ["look", "take", "put back", "flush", "empty flush", "write", "take bytes"];
  var TAKE_BYTES = REPORTS.indexOf("take bytes");

  Reads.prototype.observe = function (reports, taken) {
    var next = 0;
    for (var i = 0; i < reports.length; i += 3) {
      this.lastState = reports[i + 2];
      if (reports[i] === TAKE_BYTES) {
        var count = reports[i + 1];
        var read = this.current;
        if (read) {
          read.looked = null;
          read.taken.append(taken.subarray(next, next + count));
          this.takenCount += count;
        }
        next += count;
      } else {
        this.event(REPORTS[reports[i]], reports[i + 1], reports[i + 2]);
      }
    }
  };

  Reads.prototype.event = function (kind, byte, state) {
    if (kind === "write") {
      this.endReads(state);
      this.writeStarts.push(this.output.length);
    } else if (kind === "flush") {
      this.due = (READS_AFTER_WRITES[this.writes] || []).slice();
      this.writes += 1;
      this.showStored();
    } else if (kind === "empty flush") {
      if (this.due.length > 0) {
        this.endRead(this.current, state);
        this.current = this.list[this.due.shift()];
        this.current.begun = true;
        this.current.start = this.takenCount;
      }
    } else if (this.current) {
      var read = this.current;
      if (kind === "look") {
        read.looked = byte;
      } else if (kind === "take") {
        read.looked = null;
        if (byte >= 0) {
          read.taken.append(Uint8Array.of(byte));
          this.takenCount += 1;
        }
      } else if (kind === "put back") {
        read.taken.pop();
        this.takenCount -= 1;
        read.looked = byte;
      }
    }
  };

  // main returned with std::cin in this state: the reads that it made no
  // call for, and the last one, end, and what was never read is shown.
  Reads.prototype.finish = function (state) {
    this.endReads(state);
    this.showStored();
    this.showUnread();
  };

  // Ctrl-C: the read under way says that it was stopped.
  Reads.prototype.stop = function () {
    var read = this.current;
    if (read && !read.ended) {
      read.stopped = true;
      this.endRead(read, this.lastState);
    }
    this.showUnread();
  };

  // The read under way, and any that were due and never began, end.
  Reads.prototype.endReads = function (state) {
    var reads = this;
    this.endRead(this.current, state);
    this.current = null;
    this.due.forEach(function (index) {
      reads.endRead(reads.list[index], state);
    });
    this.due = [];
  };

  Reads.prototype.endRead = function (read, state) {
    if (!read || read.ended) {
      return;
    }
    read.ended = true;
    read.state = state;
    if (!read.begun) {
      read.start = this.takenCount;
    }
    this.showRead(read);
    this.scheduleStrip();
  };

  // The values that the program's sentence shows, found in its output: a
  // write that inserts variables is its literals with each variable's
  // value between them, as the stream wrote it.
  Reads.prototype.showStored = function () {
    var reads = this;
    if (this.stored) {
      return;
    }
    WRITES.forEach(function (entry, index) {
      var begin = reads.writeStarts[index];
      var end = index + 1 < reads.writeStarts.length
        ? reads.writeStarts[index + 1] : reads.output.length;
      if (begin === undefined || index >= reads.writes) {
        return; // not written whole yet
      }
      var values = valuesOf(entry.write, reads.output.slice(begin, end));
      if (values) {
        reads.stored = Object.assign(reads.stored || {}, values);
      }
    });
    if (this.stored) {
      this.list.forEach(function (read) {
        if (read.ended) {
          reads.showRead(read);
        }
      });
    }
  };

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

  var HEX = [];
  for (var byte = 0; byte < 256; byte++) {
    HEX.push((byte < 16 ? "0" : "") + byte.toString(16));
  }

  // Bytes in two hex digits each, for the tests: megabytes of them too.
  function hexBytes(bytes) {
    var digits = new Array(bytes.length);
    for (var i = 0; i < bytes.length; i++) {
      digits[i] = HEX[bytes[i]];
    }
    return digits.join(" ");
  }

  function takenHex(taken, start) {
    var digits = [];
    taken.each(start, function (byte) { digits.push(HEX[byte]); });
    return digits.join(" ");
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

  // Bytes as elements: printable runs as text, keys boxed; they may wrap
  // between bytes, never inside a word of the page's own. Of more bytes
  // than SHOWN_AT_MOST, the first and how many (length, if the bytes are
  // only the first of them).
  function bytesElement(bytes, length) {
    length = length === undefined ? bytes.length : length;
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
    if (length > SHOWN_AT_MOST) {
      element.appendChild(document.createTextNode(" … (" + length + " tavua)"));
    }
    return element;
  }
  kysely.bytesElement = bytesElement;

  // The UTF-8 letter that the byte at a position of the input is part of:
  // {letter, bytes, number} (its bytes, and which of them this one is), or
  // null for a byte of its own.
  Reads.prototype.letterAt = function (position) {
    var from = Math.max(0, position - 3);
    var around = this.bytesFrom(from, position - from + 4);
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
  };

  // What the bytes at these positions are of UTF-8 letters, in words.
  Reads.prototype.lettersNote = function (start, count) {
    var notes = [];
    for (var i = 0; i < Math.min(count, SHOWN_AT_MOST); i++) {
      var found = this.letterAt(start + i);
      if (found) {
        notes.push("merkin " + found.letter + " " + found.number + ". tavu (" +
          found.letter + " = " + found.bytes.map(shownByte).join("") + ")");
      }
    }
    return notes.join(", ");
  };

  function stateWords(state) {
    return STATE_BITS.filter(function (bit) { return state & bit[0]; })
      .map(function (bit) { return bit[1]; });
  }

  // A formatted read's sentry first takes the white space before the
  // answer: the taken bytes up to the first that is not white space.
  function skippedCount(read) {
    var skipped = 0;
    if (read.entry.formatted) {
      read.taken.each(0, function (byte) {
        if (!isSpace(byte)) {
          return false;
        }
        skipped += 1;
      });
    }
    return skipped;
  }

  Reads.prototype.showRead = function (read) {
    var row = readRows[read.index];
    var skipped = skippedCount(read);
    var taken = read.taken.slice(skipped, skipped + SHOWN_AT_MOST + 1);
    var takenLength = read.taken.length - skipped;
    var bits = stateWords(read.state);
    var stored = read.entry.formatted && this.stored
      ? this.stored[read.entry.variable] : undefined;
    // A row is drawn again as the sentence comes and as the run ends: the
    // hex of megabytes taken is made once.
    if (read.hexOf !== read.taken.length) {
      read.hexOf = read.taken.length;
      read.hex = [hexBytes(read.taken.slice(0, skipped)), takenHex(read.taken, skipped)];
    }
    row.dataset.skipped = read.hex[0];
    row.dataset.taken = read.hex[1];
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
    } else if (takenLength === 0) {
      cell(row, "taken", "ei mitään");
    } else {
      cell(row, "taken", bytesElement(taken, takenLength),
        this.lettersNote(read.start + skipped, takenLength));
    }
    if (read.looked === null) {
      cell(row, "left", "–");
    } else if (read.looked < 0) {
      cell(row, "left", "syötteen loppu");
    } else {
      cell(row, "left", bytesElement([read.looked]),
        this.lettersNote(read.start + read.taken.length, 1));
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
  };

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

  // The table, the strip and the marks as before any run.
  function clear() {
    readRows.forEach(function (row) {
      ["skipped", "taken", "state", "waited", "stored", "returnedAtOnce", "stopped"]
        .forEach(function (name) { delete row.dataset[name]; });
      row.removeAttribute("aria-current");
      row.querySelectorAll("td").forEach(function (td) { td.textContent = ""; });
    });
    markStatement(null);
    waitingRead.hidden = true;
    unreadLine.hidden = true;
    unreadLine.textContent = "";
    delete unreadLine.dataset.bytes;
    strip.textContent = "";
  }

  // While a read waits, its row and its statement in the code are marked,
  // and the line above the console's field names it.
  Reads.prototype.markWaiting = function (waiting) {
    var read = this.current;
    readRows.forEach(function (row) { row.removeAttribute("aria-current"); });
    markStatement(null);
    waitingRead.hidden = true;
    if (waiting && read && !this.over) {
      readRows[read.index].setAttribute("aria-current", "step");
      markStatement(read.index);
      waitingRead.textContent = "Odottaa syötettä: ";
      var code = document.createElement("code");
      code.textContent = read.entry.read;
      waitingRead.appendChild(code);
      waitingRead.hidden = false;
    }
  };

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

  Reads.prototype.showUnread = function () {
    var bytes = this.bytesFrom(this.takenCount, Infinity);
    unreadLine.dataset.bytes = hexBytes(bytes);
    unreadLine.textContent = "Lukematta jäi: ";
    unreadLine.appendChild(bytes.length ? bytesElement(bytes)
      : document.createTextNode("ei mitään"));
    unreadLine.hidden = false;
    this.showStrip();
  };

  // The strip is drawn again at most once a frame: a paste of thousands of
  // lines hands over each of them. A run that a new one replaced draws no
  // more.
  Reads.prototype.scheduleStrip = function () {
    var reads = this;
    if (!this.stripPending) {
      this.stripPending = true;
      (window.requestAnimationFrame || window.setTimeout)(function () {
        reads.stripPending = false;
        if (!reads.replaced) {
          reads.showStrip();
        }
      });
    }
  };

  // The first bytes handed over, in order, each coloured and numbered by
  // the read that took it; those not yet taken plain.
  Reads.prototype.showStrip = function () {
    strip.textContent = "";
    var bytes = this.bytesFrom(0, SHOWN_AT_MOST + 1);
    var owners = [];
    this.list.forEach(function (read) {
      var skipped = skippedCount(read);
      for (var i = 0; i < read.taken.length && read.start + i < SHOWN_AT_MOST; i++) {
        owners[read.start + i] = { read: read.index, skipped: i < skipped };
      }
    });
    bytes.slice(0, SHOWN_AT_MOST).forEach(function (byte, position) {
      var span = document.createElement("span");
      var owner = owners[position];
      span.className = "byte" + (owner ? " " + colour(owner.read) +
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
  };

  // Each row's number in its read's colour, as the strip's bytes.
  readRows.forEach(function (row, index) {
    row.querySelector("th .byte").classList.add(colour(index));
  });

  // The legend of the strip: each read's number and statement.
  (function () {
    var legend = document.getElementById("legend");
    legend.appendChild(document.createTextNode("Tavun alla oleva numero kertoo, mikä " +
      "lukeminen otti tai ohitti sen: "));
    READS.forEach(function (entry, index) {
      var mark = document.createElement("span");
      mark.className = "byte " + colour(index);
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

  kysely.Reads = Reads;
})(window.kysely = window.kysely || {});
