// kysely in a page: the program, compiled to WebAssembly (kysely.js), runs
// in a console made of the browser's own parts, and beside it the table of
// reads shows what each of the program's reads did to std::cin. The
// page's script is made of rooms, each a file of its own, which the build
// joins into page.js in this order; they share the object window.kysely:
//
// - reads.js: the reads, worked out from what the program's own stream
//   reports (web/observer.cpp);
// - table.js: the reads drawn in the table, the strip and the code;
// - console.js: the console, its transcript, its line and its keys;
// - library.js: the two libraries, the choice, and the other's sentence;
// - run.js: a run of the program, its input and output, and the status;
// - links.js: the link of a run, links that replay one, and the examples;
// - start.js, this one, last: the first run.
(function (kysely) {
  "use strict";

  kysely.startFromLink();
  kysely.field.focus();
})(window.kysely);
