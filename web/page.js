// kysely in a page: the program, compiled to WebAssembly (kysely.js), runs
// in an xterm.js terminal, and this script plays the console between them
// as a terminal's cooked mode does:
//
// - typed characters are echoed, Backspace edits the line, and nothing
//   reaches the program before Enter, which hands over the line and "\n";
// - Ctrl-D at the start of a line is the end of input (elsewhere it hands
//   over the line so far, without "\n"); Ctrl-C stops the run; other
//   control characters go in as they are, shown as ^X;
// - typed text goes in as UTF-8, so "ä" is two bytes;
// - the program's bytes go to the terminal as they come, each "\n" shown
//   as a new line, and never as HTML.
//
// The status line says whether the program is running, waits for input or
// has ended, and with what exit status. After the end, Enter or the
// button runs the dialogue again.
(function () {
  "use strict";

  var STATUS = {
    running: "Ohjelma on käynnissä.",
    waiting: "Ohjelma odottaa syötettä: kirjoita vastaus ja paina Enter.",
    stopped: "Ohjelma keskeytettiin (Ctrl-C). Paina Enter, niin se käynnistyy uudelleen.",
  };
  function ended(status) {
    return "Ohjelma päättyi, paluuarvo " + status +
      ". Paina Enter, niin se käynnistyy uudelleen.";
  }

  var statusLine = document.getElementById("status");
  var runAgain = document.getElementById("run-again");
  var encoder = new TextEncoder();

  var terminal = new Terminal({
    cols: 80,
    rows: 24,
    convertEol: true, // a terminal shows "\n" as a new line (ONLCR)
    screenReaderMode: true,
    scrollback: 1000,
  });
  terminal.open(document.getElementById("terminal"));

  // What the tests read: the terminal, and the bytes the program wrote in
  // this run; and the input path that typing takes, for bytes that no
  // keyboard types.
  var page = {
    output: [],
    terminal: terminal,
    enter: function (bytes) {
      if (run && !run.over) {
        handOverBytes(run, new Uint8Array(bytes));
      }
    },
    endInput: function () {
      if (run && !run.over) {
        run.endOfInput = true;
        feed(run);
      }
    },
  };
  window.kyselyPage = page;

  // One run of the program and its console.
  var run = null;

  function setStatus(text) {
    statusLine.textContent = text;
  }

  function start() {
    terminal.reset();
    page.output = [];
    runAgain.hidden = true;
    run = {
      line: "", // typed, not yet handed over
      pending: new Uint8Array(0), // handed over, not yet read
      endOfInput: false,
      reader: null, // the program's read waiting for bytes
      over: false,
    };
    var current = run;
    setStatus(STATUS.running);
    createKysely({
      noInitialRun: true,
      readInput: function (room, deliver) {
        if (current.over) {
          return; // a stopped run's read never returns
        }
        current.reader = { room: room, deliver: deliver };
        feed(current);
      },
      writeOutput: function (fd, bytes) {
        if (current.over) {
          return;
        }
        for (var i = 0; i < bytes.length; i++) {
          page.output.push(bytes[i]);
        }
        terminal.write(bytes);
      },
    }).then(function (program) {
      return program.ccall("main", "number", [], [], { async: true });
    }).then(function (status) {
      finish(current, ended(status));
    });
  }

  function finish(current, text) {
    if (current.over) {
      return;
    }
    current.over = true;
    setStatus(text);
    runAgain.hidden = false;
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
      return;
    }
    current.reader = null;
    var count = Math.min(reader.room, current.pending.length);
    var bytes = current.pending.slice(0, count);
    current.pending = current.pending.slice(count);
    setStatus(STATUS.running);
    reader.deliver(bytes);
  }

  function handOver(current, text) {
    handOverBytes(current, encoder.encode(text));
  }

  function handOverBytes(current, bytes) {
    var joined = new Uint8Array(current.pending.length + bytes.length);
    joined.set(current.pending);
    joined.set(bytes, current.pending.length);
    current.pending = joined;
    feed(current);
  }

  function typed(data) {
    var current = run;
    if (!current || current.over) {
      if (data.indexOf("\r") >= 0) {
        start();
      }
      return;
    }
    var echo = "";
    for (var character of data) {
      if (character === "\r" || character === "\n") {
        echo += "\r\n";
        terminal.write(echo);
        echo = "";
        var line = current.line + "\n";
        current.line = "";
        handOver(current, line);
      } else if (character === "\x7f" || character === "\b") {
        if (current.line.length > 0) {
          var characters = Array.from(current.line);
          characters.pop();
          current.line = characters.join("");
          echo += "\b \b";
        }
      } else if (character === "\x04") {
        terminal.write(echo);
        echo = "";
        if (current.line === "") {
          current.endOfInput = true;
          feed(current);
        } else {
          var part = current.line;
          current.line = "";
          handOver(current, part);
        }
      } else if (character === "\x03") {
        terminal.write(echo + "^C\r\n");
        echo = "";
        finish(current, STATUS.stopped);
        return;
      } else {
        // Other control characters go in as they are, shown as ^X, as a
        // terminal's echo shows them; an arrow key's escape sequence too.
        current.line += character;
        echo += character >= " " || character === "\t" ? character
          : "^" + String.fromCharCode(character.charCodeAt(0) + 64);
      }
      if (current.over) {
        break;
      }
    }
    terminal.write(echo);
  }

  terminal.onData(typed);
  runAgain.addEventListener("click", function () {
    start();
    terminal.focus();
  });
  start();
  terminal.focus();
})();
