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
// button runs the dialogue again.
(function () {
  "use strict";

  var STATUS = {
    running: "Ohjelma on käynnissä.",
    waiting: "Ohjelma odottaa syötettä: kirjoita vastaus ja paina Enter.",
    stopped: "Ohjelma keskeytettiin (Ctrl-C). Paina Enter, niin se käynnistyy uudelleen.",
    crashed: "Ohjelma kaatui virheeseen:",
  };
  function ended(status) {
    return "Ohjelma päättyi, paluuarvo " + status +
      ". Paina Enter, niin se käynnistyy uudelleen.";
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
    };
    var current = run;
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
      return program.ccall("main", "number", [], [], { async: true });
    }).then(function (status) {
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
      return;
    }
    current.reader = null;
    var count = Math.min(reader.room, current.pending.length);
    var bytes = current.pending.subarray(0, count);
    // A view of the rest, not a copy: a pasted line of megabytes is read
    // a buffer at a time.
    current.pending = current.pending.subarray(count);
    setStatus(STATUS.running);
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
    show(text + "\n");
    handOver(run, encoder.encode(text + "\n"));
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
      show(text);
      handOver(run, encoder.encode(text));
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
        show(line + "\n");
        handOver(run, encoder.encode(line + "\n"));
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
