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
  fd_read: function (fd, iov, iovcnt, pnum) {
    return Asyncify.handleSleep(function (wakeUp) {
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
  fd_write__deps: [],
  fd_write: function (fd, iov, iovcnt, pnum) {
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
  // (Module.observe): a byte looked at or taken by a read of std::cin
  // (-1 for the end of input), a byte put back, a flush of std::cout and
  // whether anything was written since the last one, and the first write
  // after a flush; each with std::cin's state (rdstate()) then.
  kysely_input_looked: function (byte, state) {
    Module.observe("look", byte, state);
  },
  kysely_input_took: function (byte, state) {
    Module.observe("take", byte, state);
  },
  kysely_input_put_back: function (byte, state) {
    Module.observe("put back", byte, state);
  },
  kysely_output_flushed: function (wrote, state) {
    Module.observe(wrote ? "flush" : "empty flush", -1, state);
  },
  kysely_output_writes: function (state) {
    Module.observe("write", -1, state);
  },
});
