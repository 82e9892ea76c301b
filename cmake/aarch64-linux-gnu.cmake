# Cross-compiles for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu) and runs the built programs under QEMU's user-mode
# emulator (Debian: qemu-user).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(toolchain_prefix aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${toolchain_prefix}-g++)
find_program(CMAKE_C_COMPILER NAMES ${toolchain_prefix}-gcc)
if(NOT CMAKE_CXX_COMPILER)
    message(FATAL_ERROR "${toolchain_prefix}-g++ not found: install the cross compiler for "
        "64-bit ARM Linux (Debian package g++-aarch64-linux-gnu), or run .ci/install-packages "
        "once, which does.")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${toolchain_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The programs are static, so the emulator needs no ARM libraries of its own.
find_program(QEMU_AARCH64_PROGRAM qemu-aarch64)
if(QEMU_AARCH64_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64_PROGRAM})
endif()
