# Cross-compiles for 32-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-i686)
# and runs the built programs under wine (Debian: wine, wine32:i386).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(toolchain_prefix i686-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${toolchain_prefix}-g++ ${toolchain_prefix}-g++-win32)
find_program(CMAKE_C_COMPILER NAMES ${toolchain_prefix}-gcc ${toolchain_prefix}-gcc-win32)
find_program(CMAKE_RC_COMPILER NAMES ${toolchain_prefix}-windres)
if(NOT CMAKE_CXX_COMPILER)
    message(FATAL_ERROR "${toolchain_prefix}-g++ not found: install the MinGW-w64 cross "
        "compiler (Debian package g++-mingw-w64-i686), or run .ci/run once, which does.")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${toolchain_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

find_program(WINE_PROGRAM wine)
if(WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
