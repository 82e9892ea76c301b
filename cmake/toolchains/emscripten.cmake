# The page's build: Emscripten's own toolchain file, where Emscripten is
# installed; Debian's package (emscripten) has it in /usr/share/emscripten,
# and EMSCRIPTEN_ROOT points elsewhere.
find_file(KYSELY_EMSCRIPTEN_TOOLCHAIN cmake/Modules/Platform/Emscripten.cmake
    PATHS $ENV{EMSCRIPTEN_ROOT} /usr/share/emscripten /usr/lib/emscripten
    NO_DEFAULT_PATH)
if(NOT KYSELY_EMSCRIPTEN_TOOLCHAIN)
    message(FATAL_ERROR "Emscripten's toolchain file not found: the page is compiled with "
        "Emscripten. Install the Debian package emscripten, or set EMSCRIPTEN_ROOT.")
endif()
include(${KYSELY_EMSCRIPTEN_TOOLCHAIN})
