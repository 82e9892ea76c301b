# What every cross-built platform's toolchain file shares. The file of a
# platform sets its facts and then includes this one:
#
#   CMAKE_SYSTEM_NAME, CMAKE_SYSTEM_PROCESSOR   the target, as CMake names it
#   kysely_platform          the target in words, for messages
#   kysely_triplet           the GNU triplet: the compilers are <triplet>-g++
#                            and <triplet>-gcc, and the target's libraries
#                            and headers are under /usr/<triplet>
#   kysely_compiler_package  the Debian package of the cross compiler
#   kysely_emulator          the program that runs the target's programs here
#   kysely_packages          every Debian package that building and running
#                            the platform's programs needs, which
#                            .ci/install-packages installs
#
# .ci/install-packages reads kysely_packages through
# cmake/scripts/platform-packages.cmake, which includes the platform's file
# in script mode; there is nothing to find then.
if(CMAKE_SCRIPT_MODE_FILE)
    return()
endif()

# MinGW-w64 installs its compilers under -win32 names too.
find_program(CMAKE_CXX_COMPILER NAMES ${kysely_triplet}-g++ ${kysely_triplet}-g++-win32)
find_program(CMAKE_C_COMPILER NAMES ${kysely_triplet}-gcc ${kysely_triplet}-gcc-win32)
if(NOT CMAKE_CXX_COMPILER)
    message(FATAL_ERROR "${kysely_triplet}-g++ not found: install the cross compiler for "
        "${kysely_platform} (Debian package ${kysely_compiler_package}), or run "
        ".ci/install-packages as root, which installs what every preset needs.")
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    # The version resource's compiler.
    find_program(CMAKE_RC_COMPILER NAMES ${kysely_triplet}-windres)
endif()

# Libraries and headers of the target only; programs of this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${kysely_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The tests run the built programs under the emulator; without one they
# are not registered (tests/CMakeLists.txt says so).
find_program(KYSELY_EMULATOR_PROGRAM ${kysely_emulator})
if(KYSELY_EMULATOR_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KYSELY_EMULATOR_PROGRAM})
endif()
