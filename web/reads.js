// The reads: what each of the program's reads did to std::cin, worked
// out from what web/observer.cpp reports of the program's own stream;
// table.js draws them.
//
// The program's reads and writes, in its order, are the list that the
// build made of src/main.cpp (web/program-list.cmake): {read, formatted,
// variable} or {write: [parts]}, a part being a literal's text or
// {variable}. Everything here and in table.js that is a fact of the
// program comes from it: the table's rows are its reads (the build wrote
// them), and so are the strip's numbers and colours, the legend, which
// reads skip white space, and which reads follow which write.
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

  // Whether a read asked for input: no request; a request that found a
  // line already handed over; a request that waited for the learner.
  var ASKED = { no: 0, ready: 1, waited: 2 };

  var encoder = new TextEncoder();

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

  // The reads of one run. bytesFrom(start, count) gives the bytes handed
  // over to the program, from start on, at most count of them; output is
  // the array of the bytes that the program wrote. Unseen reads, the
  // other library's run (library.js), are only kept, never drawn.
  function Reads(bytesFrom, output, unseen) {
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
    this.interrupted = false; // Ctrl-C stopped the run
    this.stripPending = false;
    if (unseen) {
      this.showRead = this.showUnread = this.scheduleStrip = function () {};
    } else {
      kysely.clearTable();
    }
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
    var reads = this;
    var read = this.current;
    this.interrupted = true;
    if (read && !read.ended) {
      read.stopped = true;
      this.endRead(read, this.lastState);
    }
    // What the reads before it stored is not known, unless the sentence
    // said it.
    this.list.forEach(function (other) {
      if (other.ended && other !== read) {
        reads.showRead(other);
      }
    });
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

  // The program's sentence, the write that shows the variables, in the
  // bytes that a run wrote: its text without the newlines around it, or
  // null where it was not written whole.
  var SENTENCE = (function () {
    var parts = WRITES.filter(function (entry) {
      return entry.write.some(function (part) { return typeof part !== "string"; });
    }).map(function (entry) { return entry.write; }).pop() || [];
    return new RegExp(parts.map(function (part) {
      return typeof part === "string" ? part.replace(/[\\^$.*+?()[\]{}|]/g, "\\$&") : "([^]*?)";
    }).join(""));
  })();

  function sentenceOf(bytes) {
    var match = SENTENCE.exec(new TextDecoder("utf-8").decode(Uint8Array.from(bytes)));
    return match ? match[0].replace(/^\n+|\n+$/g, "") : null;
  }

  kysely.Reads = Reads;
  kysely.sentenceOf = sentenceOf;
  kysely.READS = READS;
  kysely.skippedCount = skippedCount;
})(window.kysely = window.kysely || {});
