# How the program is linked: position-independent everywhere but on
# Windows and in the page, and with KYSELY_STATIC self-contained, with the C
# and C++ runtimes linked in: on Linux one static position-independent file
# (static PIE), or, where the C library cannot link one, a static file at a
# fixed address.
set(static_pie OFF)
if(KYSELY_STATIC AND NOT WIN32 AND NOT EMSCRIPTEN)
    # rcrt1.o is the start file of a static PIE, which relocates the program
    # itself; a C library that lacks it (Debian 12's for armhf) links none.
    # The compiler names a file it cannot find as it was asked.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=rcrt1.o
        OUTPUT_VARIABLE start_file OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${start_file}")
        set(static_pie ON)
        message(STATUS "Linking a static position-independent program (-static-pie)")
    else()
        message(STATUS "The C library has no rcrt1.o for a static position-independent "
            "program: linking a static program at a fixed address (-static)")
    endif()
endif()

if(NOT WIN32 AND NOT EMSCRIPTEN AND (static_pie OR NOT KYSELY_STATIC))
    # A position-independent executable, which the system loads at a random
    # address. The tests read this property for what to expect.
    set_target_properties(kysely PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(NOT KYSELY_STATIC)
        include(CheckPIESupported)
        check_pie_supported()  # lets CMake link with -pie; static links below
    endif()
endif()

if(KYSELY_STATIC)
    include(CheckCXXSourceCompiles)
    include(CheckLinkerFlag)
    if(WIN32)
        # MinGW: libstdc++, libgcc and winpthread go into the .exe, which then
        # imports only system DLLs.
        set(static_options -static)
    else()
        # One file with no dynamic loader and no shared libraries: it runs
        # on any Linux of the same architecture.
        if(static_pie)
            set(static_options -static-pie)
            set(CMAKE_REQUIRED_FLAGS -fPIE)
        else()
            set(static_options -static)
        endif()
        # Packed relative relocations shrink the start-up work of relocating
        # the C++ runtime's data; older linkers do not know the flag, and
        # some targets' linkers ignore it with a warning (binutils 2.40 for
        # aarch64), which the check turns into a failure.
        set(CMAKE_REQUIRED_QUIET ON)  # its "Failed" would read as an error
        check_linker_flag(CXX "-Wl,--fatal-warnings,-z,pack-relative-relocs"
            KYSELY_HAVE_PACK_RELATIVE_RELOCS)
        unset(CMAKE_REQUIRED_QUIET)
        if(KYSELY_HAVE_PACK_RELATIVE_RELOCS)
            list(APPEND static_options -Wl,-z,pack-relative-relocs)
        else()
            message(STATUS "The linker has no packed relative relocations: linking without them")
        endif()
    endif()
    set(CMAKE_REQUIRED_LINK_OPTIONS ${static_options})
    check_cxx_source_compiles("#include <iostream>\nint main() { std::cout << 1; }"
        KYSELY_CAN_LINK_STATICALLY)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(NOT KYSELY_CAN_LINK_STATICALLY)
        # Debian's package of the static libstdc++ is named after g++'s
        # major version (libstdc++-12-dev, with -<arch>-cross for a cross
        # compiler's).
        string(REGEX MATCH "^[0-9]+" major "${CMAKE_CXX_COMPILER_VERSION}")
        message(FATAL_ERROR
            "KYSELY_STATIC is ON, but '${static_options}' does not link a C++ program here. "
            "The static C and C++ libraries are missing (on Debian: libc6-dev and "
            "libstdc++-${major}-dev for Linux, g++-mingw-w64-i686 for Windows). Build "
            "without KYSELY_STATIC instead.")
    endif()
    target_link_options(kysely PRIVATE ${static_options})
    # The runtimes linked in bring much that the dialogue never calls: each
    # function and object in a section of its own lets the linker drop it.
    target_compile_options(kysely PRIVATE -ffunction-sections -fdata-sections)
    target_link_options(kysely PRIVATE -Wl,--gc-sections)
endif()
