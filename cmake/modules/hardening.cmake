# The hardening of the program, which KYSELY_HARDEN turns on: that of
# Debian 13's package builds (dpkg-buildflags with hardening=+all) and what
# the OpenSSF's Compiler Options Hardening Guide for C and C++ adds to it,
# where the compiler and the target have it. A status line names what a
# target goes without. PIE is set in cmake/linking.cmake.
if(NOT KYSELY_HARDEN)
    return()
endif()

include(CheckCXXSourceCompiles)
set(target_name "${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}")

# Compiles the program with <flag> where <applies> is true for this target
# and the compiler takes the flag without a word.
function(kysely_harden_with applies flag what)
    if(NOT applies)
        message(STATUS "Hardening: no ${what} (${flag}), which is not for ${target_name}")
        return()
    endif()
    string(MAKE_C_IDENTIFIER "KYSELY_HAVE${flag}" have_flag)
    set(CMAKE_REQUIRED_FLAGS "${flag} -Werror")
    set(CMAKE_REQUIRED_QUIET ON)  # its "Failed" would read as an error
    check_cxx_source_compiles("int main() {}" ${have_flag})
    if(${have_flag})
        target_compile_options(kysely PRIVATE ${flag})
    else()
        message(STATUS "Hardening: no ${what} (${flag}), which the compiler lacks for ${target_name}")
    endif()
endfunction()

# MinGW links the stack protector's runtime only when the link step is
# given the flag too.
target_compile_options(kysely PRIVATE -fstack-protector-strong)
target_link_options(kysely PRIVATE -fstack-protector-strong)

# Windows probes the stack of a large frame page by page already
# (___chkstk_ms), so the probes are Linux's.
string(COMPARE EQUAL "${CMAKE_SYSTEM_NAME}" Linux is_linux)
kysely_harden_with(${is_linux} -fstack-clash-protection "stack clash protection")

# Indirect branches land only on marked instructions (IBT, BTI), and
# return addresses are checked (shadow stack, PAC), where the CPU and the
# system enforce it: one row a processor, its CMAKE_SYSTEM_PROCESSOR
# pattern, its flag and what the flag is. A processor that no row matches
# goes without, and the status line says so.
function(kysely_harden_for_processor pattern flag what)
    string(REGEX MATCH "${pattern}" matches "${CMAKE_SYSTEM_PROCESSOR}")
    if(matches)
        kysely_harden_with(ON ${flag} "${what}")
    else()
        kysely_harden_with(OFF ${flag} "${what}")
    endif()
endfunction()
kysely_harden_for_processor("^(x86_64|AMD64|amd64)$" -fcf-protection
    "x86 control-flow protection")
kysely_harden_for_processor("^(aarch64|arm64|ARM64)$" -mbranch-protection=standard
    "ARM branch protection")

# _FORTIFY_SOURCE works only with optimisation. Level 3 checks the sizes
# that are known only at run time too; it needs the C library's support
# and the compiler's __builtin_dynamic_object_size, without which the
# headers fall back to 2 silently, so the level they reach is checked.
# Some compilers define the macro already, so it is undefined first, as
# Debian's build flags do.
set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3 -Werror")
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("
    #include <cstring>
    #if defined(__USE_FORTIFY_LEVEL)
    #define LEVEL __USE_FORTIFY_LEVEL
    #elif defined(__MINGW_FORTIFY_LEVEL)
    #define LEVEL __MINGW_FORTIFY_LEVEL
    #endif
    #if !defined(LEVEL) || LEVEL < 3
    #error _FORTIFY_SOURCE=3 is not in force
    #endif
    int main() {}" KYSELY_HAVE_FORTIFY_SOURCE_3)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_QUIET)
if(KYSELY_HAVE_FORTIFY_SOURCE_3)
    set(fortify_level 3)
else()
    set(fortify_level 2)
    message(STATUS "Hardening: _FORTIFY_SOURCE=2, since the C library or the compiler lacks level 3")
endif()
# A distribution builds with a build type of no flags (None) and optimises
# with its own CXXFLAGS, which may bring a lower level: the options come
# after those flags, so the level stays this one.
set(builder_optimises 0)
string(REGEX MATCHALL "(^| )-O[^ ]*" optimisations " ${CMAKE_CXX_FLAGS}")
list(POP_BACK optimisations last_optimisation)
if(last_optimisation AND NOT last_optimisation MATCHES "-O0$")
    set(builder_optimises 1)
endif()
target_compile_options(kysely PRIVATE
    "$<$<OR:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>,${builder_optimises}>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${fortify_level}>")

# libstdc++'s cheap checks of preconditions (an index within a string's
# size, a non-empty container's front), which end the program where one
# fails. libc++ has checks of its own, which this does not turn on.
if(KYSELY_STDLIB STREQUAL "libstdc++")
    target_compile_definitions(kysely PRIVATE _GLIBCXX_ASSERTIONS)
else()
    message(STATUS "Hardening: no _GLIBCXX_ASSERTIONS, which is libstdc++'s, not ${KYSELY_STDLIB}'s")
endif()

if(NOT WIN32 AND NOT APPLE)
    # Full RELRO: the dynamic linker resolves every symbol at start-up
    # and then makes the tables read-only.
    target_link_options(kysely PRIVATE LINKER:-z,relro LINKER:-z,now)
endif()
