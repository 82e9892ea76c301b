// kysely in a page: the program, compiled to WebAssembly (kysely.js), runs
// in a console made of the browser's own parts, and beside it the table of
// reads shows what each of the program's reads did to std::cin. The
// page's scripts, each a room of its own, share the object window.kysely:
//
// - reads.js: the reads, from what the program's own stream reports
//   (web/observer.cpp), in the table, the strip and the code;
// - console.js: the console, its transcript, its line and its keys;
// - run.js: a run of the program, its input and output, and the status;
// - links.js: the link of a run, links that replay one, and the examples;
// - page.js, this one, loaded last: the first run.
//
// They are classic scripts, not modules, since a page opened from file://
// loads no module script in Chromium and Firefox.
(function (kysely) {
  "use strict";

  kysely.startFromLink();
  kysely.field.focus();
})(window.kysely);
