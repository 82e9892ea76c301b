// Standard input and output of the program in the page, linked in with
// emcc --js-library. The C library's reads and writes end in the WASI
// calls fd_read and fd_write, which these replace:
//
// - fd_read asks the page for bytes (Module.readInput) and, through
//   Asyncify, really waits: the program's stack is saved, the browser
//   goes on, and the read returns once the page hands over a line, or no
//   bytes at all for the end of input.
// - fd_write hands the bytes to the page as they are (Module.writeOutput),
//   with no decoding and no line buffering of its own: the program's
//   stream decides when they come, as on a console.
//
// Both take the iovec list of readv and writev: pairs of a pointer and a
// length, four bytes each.

mergeInto(LibraryManager.library, {
  fd_read__deps: ["$reportObservations"],
  fd_read: function (fd, iov, iovcnt, pnum) {
    return Asyncify.handleSleep(function (wakeUp) {
      reportObservations();
      var room = 0;
      for (var i = 0; i < iovcnt; i++) {
        room += HEAPU32[(iov + i * 8 + 4) >> 2];
      }
      Module.readInput(room, function (bytes) {
        var done = 0;
        for (var i = 0; i < iovcnt && done < bytes.length; i++) {
          var pointer = HEAPU32[(iov + i * 8) >> 2];
          var length = HEAPU32[(iov + i * 8 + 4) >> 2];
          var count = Math.min(length, bytes.length - done);
          HEAPU8.set(bytes.subarray(done, done + count), pointer);
          done += count;
        }
        HEAPU32[pnum >> 2] = done;
        wakeUp(0);
      });
    });
  },

  // Nothing of the C library's own fd_write, which writes through
  // Emscripten's console functions, is needed.
  fd_write__deps: ["$reportObservations"],
  fd_write: function (fd, iov, iovcnt, pnum) {
    reportObservations();
    var done = 0;
    for (var i = 0; i < iovcnt; i++) {
      var pointer = HEAPU32[(iov + i * 8) >> 2];
      var length = HEAPU32[(iov + i * 8 + 4) >> 2];
      if (length > 0) {
        Module.writeOutput(fd, HEAPU8.slice(pointer, pointer + length));
      }
      done += length;
    }
    HEAPU32[pnum >> 2] = done;
    return 0;
  },

  // What web/observer.cpp reports of the program's streams, to the page
  // (Module.observe): its reports, three ints each, and the bytes taken
  // (reads.js reads them).
  // The harness keeps them in a buffer of the program's memory; they are
  // handed over before each read and write of the program, so that the
  // page sees them in their order among its reads and writes, and when
  // the harness says that the buffer is full or that main has returned.
  $observations: { reports: 0, taken: 0 },
  $reportObservations__deps: ["$observations"],
  $reportObservations: function () {
    var reports = observations.reports >> 2;
    if (reports === 0 || HEAP32[reports] === 0) {
      return;
    }
    var count = HEAP32[reports];
    var taken = HEAP32[reports + 1];
    Module.observe(HEAP32.subarray(reports + 2, reports + 2 + 3 * count),
                   HEAPU8.subarray(observations.taken, observations.taken + taken));
    HEAP32[reports] = 0;
    HEAP32[reports + 1] = 0;
  },
  kysely_observations_at__deps: ["$observations"],
  kysely_observations_at: function (reports, taken) {
    observations.reports = reports;
    observations.taken = taken;
  },
  kysely_observations_full__deps: ["$reportObservations"],
  kysely_observations_full: function () {
    reportObservations();
  },
});
