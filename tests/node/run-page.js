// Runs one of the page's programs (kysely.js or kysely-libcxx.js) under
// node, as web/run.js runs it in the page, for the tests: standard input
// in lines, each request of the program (fd_read) given at most one line
// and at most the room it asks for, on a later turn of the event loop, so
// that the program's wait really unwinds; the end of standard input is
// the end of input. The program's output goes to standard output, and
// what its harness reports (web/observer.cpp) to the file named by the
// second argument, as tests/native/observations.cpp writes it. Exits with
// main's status, or 70 where the program crashed.
//
//   node run-page.js PROGRAM.js OBSERVATIONS < input
"use strict";
const fs = require("fs");
const path = require("path");

globalThis.window = globalThis; // built for a page (-sENVIRONMENT=web)
const create = require(path.resolve(process.argv[2]));
const observations = [];
const TOOK = 1;
const TOOK_BYTES = 6;

const input = fs.readFileSync(0);
const lines = [];
for (let start = 0; start < input.length;) {
  const end = input.indexOf(10, start);
  const next = end < 0 ? input.length : end + 1;
  lines.push(input.subarray(start, next));
  start = next;
}

const output = [];
Promise.resolve(create({
  noInitialRun: true,
  readInput(room, deliver) {
    setImmediate(() => {
      let bytes = new Uint8Array(0);
      if (lines.length > 0) {
        bytes = lines[0].subarray(0, room);
        lines[0] = lines[0].subarray(bytes.length);
        if (lines[0].length === 0) lines.shift();
      }
      deliver(bytes);
    });
  },
  observe(reports, taken) {
    let at = 0;
    for (let i = 0; i < reports.length; i += 3) {
      if (reports[i] === TOOK_BYTES) {
        for (let n = 0; n < reports[i + 1]; n++) {
          observations.push(`${TOOK} ${taken[at++]} ${reports[i + 2]}`);
        }
      } else {
        observations.push(`${reports[i]} ${reports[i + 1]} ${reports[i + 2]}`);
      }
    }
  },
  writeOutput(fd, bytes) {
    if (fd === 1) output.push(Buffer.from(bytes));
    else process.stderr.write(bytes);
  },
})).then((program) => program.ccall("main", "number", [], [], { async: true }).then((status) => {
  program._kysely_input_state(); // the reports left after main
  return status;
})).then((status) => {
  process.stdout.write(Buffer.concat(output));
  fs.writeFileSync(process.argv[3], observations.map((line) => line + "\n").join(""));
  process.exitCode = status;
}, (error) => {
  process.stdout.write(Buffer.concat(output));
  process.stderr.write(`crashed: ${error}\n`);
  process.exitCode = 70;
});
