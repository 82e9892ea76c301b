// The table of reads, the strip of bytes below it and the marks in the
// code: the reads (reads.js) as the learner sees them, each read's row in
// words and in data attributes for the tests, each byte handed over in the
// strip with the number and colour of the read that took it, and the read
// that waits marked in the table, in the code and above the console's
// line. Its drawing is the reads' own: it adds to their prototype.
(function (kysely) {
  "use strict";

  var Reads = kysely.Reads;
  var READS = kysely.READS;
  var skippedCount = kysely.skippedCount;

  var STATE_BITS = [[4, "fail"], [2, "eof"], [1, "bad"]]; // in <ios> order below
  var STATE_NAMES = { fail: "failbit", eof: "eofbit", bad: "badbit" };
  var WAITED = ["no", "ready", "yes"];
  var WAITED_WORDS = ["ei", "ei (rivi oli jo annettu)", "kyllä"];
  // The colours of page.css, .colour-1 to .colour-8, one a read in turn;
  // a ninth read has the first one's colour again, and its own number.
  var COLOURS = 8;
  // At most this many bytes are drawn of a cell or the strip; a pasted
  // line of megabytes would fill the page.
  var SHOWN_AT_MOST = 200;

  var letterDecoder = new TextDecoder("utf-8");
  var readRows = document.querySelectorAll("#reads tbody tr");
  var unreadLine = document.getElementById("unread");
  var strip = document.getElementById("strip");
  var waitingRead = document.getElementById("waiting-read");

  function colour(index) {
    return "colour-" + (index % COLOURS + 1);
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

  // A state as the column "Tila lukemisen jälkeen" says it.
  function stateText(state) {
    var bits = stateWords(state);
    return bits.length
      ? bits.map(function (bit) { return STATE_NAMES[bit]; }).join(" ")
      : "kunnossa (good)";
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
      // The state before it, which it left as it was, may be eofbit alone
      // (a number that ended at the end of input): not good, yet no fail
      // state. The words name the bits of the state before it, the last
      // read's; its own, after it, may have failbit too.
      var before = this.list[read.index - 1];
      var names = before ? stateWords(before.state).map(function (bit) {
        return STATE_NAMES[bit];
      }) : [];
      cell(row, "taken", "ei mitään – palasi heti, koska tila ei ollut good" +
        (names.length > 0 ? " (" + names.join(" ") + ")" : ""));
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
      // One byte, always in its box, so that a full stop is not lost.
      var looked = document.createElement("span");
      looked.className = "byte";
      looked.textContent = shownByte(read.looked);
      cell(row, "left", looked,
        this.lettersNote(read.start + read.taken.length, 1));
    }
    if (!read.entry.formatted) {
      cell(row, "stored", "–");
    } else if (stored && !read.begun) {
      cell(row, "stored", bytesElement(stored), "(alkuarvo: ei tallentanut mitään)");
    } else if (stored && takenLength === 0 && read.looked < 0) {
      // The end of input met while skipping white space: the sentry
      // failed, no conversion ran, and the variable kept its value. (A
      // number read that met a byte it could not take is a failed
      // conversion, which stores 0 itself.)
      cell(row, "stored", bytesElement(stored),
        "(alkuarvo: syöte loppui ennen vastausta, eikä lukeminen tallentanut mitään)");
    } else if (stored && bits.indexOf("fail") >= 0) {
      // A failed conversion stores a value itself: 0 where there was no
      // number, a limit or infinity where it was out of range.
      cell(row, "stored", bytesElement(stored), stored.length === 1 && stored[0] === 0x30
        ? "(lukeminen epäonnistui ja tallensi nollan)" : "(lukeminen epäonnistui)");
    } else if (stored) {
      cell(row, "stored", bytesElement(stored));
    } else if (this.interrupted) {
      // The values are read from the sentence, which a stopped run never
      // wrote.
      cell(row, "stored", "ei tiedossa – ohjelma keskeytettiin, ennen kuin se tulosti " +
        "lauseen, josta arvo näkyy");
    } else {
      cell(row, "stored", "");
    }
    cell(row, "waited", WAITED_WORDS[read.asked]);
    if (read.stopped) {
      cell(row, "state", "lukeminen keskeytettiin (Ctrl‑C)");
    } else {
      cell(row, "state", stateText(read.state));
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
    if (waiting && read) {
      readRows[read.index].setAttribute("aria-current", "step");
      markStatement(read.index);
      waitingRead.textContent = "Odottaa syötettä: ";
      var code = document.createElement("code");
      code.textContent = read.entry.read;
      waitingRead.appendChild(code);
      waitingRead.hidden = false;
    }
  };

  // After the end, the line above the console's field says what it does
  // now.
  function showHint(text) {
    waitingRead.textContent = text;
    waitingRead.hidden = false;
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
      // The number, its statement and the comma after it never apart.
      var item = document.createElement("span");
      item.className = "entry";
      var mark = document.createElement("span");
      mark.className = "byte " + colour(index);
      mark.textContent = String(index + 1);
      item.appendChild(mark);
      var code = document.createElement("code");
      code.textContent = entry.read.replace(/;$/, "");
      item.appendChild(document.createTextNode(" "));
      item.appendChild(code);
      item.appendChild(document.createTextNode(index + 1 < READS.length ? "," : "."));
      legend.appendChild(item);
      legend.appendChild(document.createTextNode(" "));
    });
    legend.appendChild(document.createTextNode("Katkoviivalla reunustettu tavu on " +
      "ohitettu tyhjämerkki; tavu, jonka alla on –, on lukematta."));
  })();

  kysely.clearTable = clear;
  kysely.showHint = showHint;
  kysely.stateText = stateText;
})(window.kysely = window.kysely || {});
