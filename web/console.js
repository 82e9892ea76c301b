// The console: a transcript of what the program wrote and what was typed,
// and below it a text field, the line being typed, edited by the browser
// itself, so that every keyboard works in it: hardware keys, on-screen
// keyboards, input methods, autocorrect, screen readers. The run
// (run.js) is what the console's keys hand their lines to.
//
// - Enter hands over the line and "\n" and echoes it into the transcript,
//   as a terminal echoes it; Enter that ends an input method's
//   composition only ends the composition;
// - Ctrl-D at the start of a line is the end of input (elsewhere it hands
//   over the line so far, without "\n"); Ctrl-C stops the run, unless text
//   is selected, which it then copies, as in a terminal window; two
//   buttons do the same for keyboards without Ctrl;
// - Tab types a tab, as on a terminal; Esc and then Tab leaves the field
//   forwards, Shift+Tab backwards, so that a keyboard is never trapped in
//   it (the field's description says so);
// - a pasted text's complete lines are handed over as if typed and
//   entered, in order; a last part without a line break stays in the
//   field;
// - typed text goes in as UTF-8, so "ä" is two bytes;
// - the program's bytes are decoded as a UTF-8 terminal decodes them, a
//   byte that is no UTF-8 shown as U+FFFD, and never as HTML.
//
// After the end, Enter runs the dialogue again, the line typed being its
// first answer, and so does the button; an Enter alone keeps the ended
// run to look at.
(function (kysely) {
  "use strict";

  var consoleBox = document.getElementById("console");
  var transcript = document.getElementById("transcript");
  var form = document.getElementById("line-form");
  var field = document.getElementById("line");
  var endInputButton = document.getElementById("end-input");
  var stopButton = document.getElementById("stop");
  var runAgain = document.getElementById("run-again");
  var encoder = new TextEncoder();

  // Text at the end of the transcript, as text, never as markup. The
  // console keeps its newest line in view, scrolled once a frame, not once
  // a line: each scroll lays the page out anew.
  var scrollPending = false;

  function show(text) {
    if (text !== "") {
      transcript.appendChild(document.createTextNode(text));
      if (!scrollPending) {
        scrollPending = true;
        (window.requestAnimationFrame || window.setTimeout)(function () {
          scrollPending = false;
          consoleBox.scrollTop = consoleBox.scrollHeight;
          if (document.activeElement === field) {
            field.scrollIntoView({ block: "nearest" }); // on a phone too
          }
        });
      }
    }
  }

  // What was typed, echoed; bytes is how many it is as UTF-8, which the
  // caller has encoded already. A line of more than ECHO_MOST characters is
  // echoed cut, with its length without the line's end (as the table
  // counts a read's bytes): the browser would lay out megabytes for
  // seconds, Ctrl-C would wait for it, and a learner would scroll through
  // thousands of lines to the prompts. The program gets all of it.
  var ECHO_MOST = 4096;

  function showTyped(text, bytes) {
    if (text.length <= ECHO_MOST) {
      show(text);
    } else {
      var ended = /\n$/.test(text);
      var length = ended ? bytes - 1 : bytes;
      show(text.slice(0, ECHO_MOST) + " … (rivi on " + length + " tavua pitkä; konsoli " +
        "näyttää siitä vain alun, mutta ohjelma saa koko rivin)" + (ended ? "\n" : ""));
    }
  }

  function clearTranscript() {
    transcript.textContent = "";
  }

  function setButtons() {
    var running = kysely.running();
    endInputButton.hidden = stopButton.hidden = !running;
    // Where the program did not load, running it again would not either.
    runAgain.hidden = running || kysely.run().cannotRunAgain;
  }

  // Enter: the line and "\n" to the program, echoed. After the end, Enter
  // runs the dialogue again, with the line as its first answer.
  function enterLine(text) {
    if (!kysely.running()) {
      // An empty Enter keeps the ended run to look at; a line starts the
      // next run with it.
      if (text !== "") {
        kysely.clearLinkProblem();
        kysely.start(text);
      }
      return;
    }
    kysely.typed(kysely.run(), text + "\n", !kysely.waitsNow());
    type(text + "\n");
  }

  // Text handed to the program as typed: echoed, then its bytes.
  function type(text) {
    var bytes = encoder.encode(text);
    showTyped(text, bytes.length);
    kysely.handOver(kysely.run(), bytes);
  }

  // Ctrl-D: the end of input at the start of a line; elsewhere the line so
  // far, without "\n", and the cursor stays after it. A replay gives the
  // line's text itself.
  function endOfLineOrInput(given) {
    if (!kysely.running()) {
      return;
    }
    var text = typeof given === "string" ? given : field.value;
    field.value = "";
    kysely.typed(kysely.run(), text + "\x04", !kysely.waitsNow());
    if (text === "") {
      kysely.endOfInput(kysely.run());
    } else {
      type(text);
    }
  }

  // Ctrl-C: the run stops where it is, and the terminal's "^C" shows it.
  function stop(given) {
    if (!kysely.running()) {
      return;
    }
    var text = typeof given === "string" ? given : field.value;
    kysely.typed(kysely.run(), text + "\x03", !kysely.waitsNow());
    show(text + "^C\n");
    field.value = "";
    kysely.stop(kysely.run());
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

  // Esc then Tab leaves the field; Tab alone types a tab.
  var escaped = false;
  field.addEventListener("keydown", function (event) {
    var wasEscaped = escaped;
    escaped = event.key === "Escape";
    if (event.isComposing || event.altKey || event.metaKey) {
      return;
    }
    if (event.key === "Tab" && !event.ctrlKey) {
      if (!wasEscaped && !event.shiftKey) { // Shift+Tab leaves backwards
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
    if (kysely.running()) {
      var run = kysely.run();
      // The first line answers the read that waits, if one does; the others
      // are typed ahead of the reads, and the run's link says so.
      kysely.typed(run, lines[0] + "\n", !kysely.waitsNow());
      if (lines.length > 1) {
        kysely.typed(run, lines.slice(1).join("\n") + "\n", true);
      }
      lines.forEach(function (line) {
        kysely.typeAhead(run, line + "\n");
      });
      run.reads.scheduleStrip();
      kysely.feed(run);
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
  button(endInputButton, function () { endOfLineOrInput(); });
  button(stopButton, function () { stop(); });
  button(runAgain, function () { kysely.clearLinkProblem(); kysely.start(); });

  // A tap or click on the console puts the focus in its line, unless it
  // selected text to copy.
  consoleBox.addEventListener("click", function () {
    if (window.getSelection().toString() === "") {
      field.focus();
      field.scrollIntoView({ block: "nearest" });
    }
  });

  // The keys back at the console, from a control elsewhere on the page (a
  // library, an example, a link): the workbench is brought into view,
  // its top at the window's, unless all of the console is in view.
  var workbench = document.getElementById("workbench");
  function toConsole() {
    var box = consoleBox.getBoundingClientRect();
    if (box.top < 0 || box.bottom > window.innerHeight) {
      workbench.scrollIntoView({ block: "start" });
    }
    field.focus({ preventScroll: true });
  }

  kysely.field = field;
  kysely.toConsole = toConsole;
  kysely.show = show;
  kysely.showTyped = showTyped;
  kysely.clearTranscript = clearTranscript;
  kysely.setButtons = setButtons;
  kysely.enterLine = enterLine;
  kysely.endOfLineOrInput = endOfLineOrInput;
  kysely.interrupt = stop;
})(window.kysely = window.kysely || {});
