# 32-bit Windows, cross-compiled with MinGW-w64 (Debian: g++-mingw-w64-i686);
# the programs run here under 32-bit wine, which needs the i386 architecture
# in dpkg (.ci/install-packages adds it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(kysely_platform "32-bit Windows")
set(kysely_triplet i686-w64-mingw32)
set(kysely_compiler_package g++-mingw-w64-i686)
set(kysely_emulator wine)
set(kysely_packages ${kysely_compiler_package} wine wine32:i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross-compiler.cmake)
