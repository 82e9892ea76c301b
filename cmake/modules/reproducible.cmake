# What makes a package or a tarball the same bytes from every build of a
# commit: the one time its files carry, and the one way they are packed
# into a tarball. For cpack-project-config.cmake, reproducible-package.cmake
# and make-source-tarball.cmake.

include(${CMAKE_CURRENT_LIST_DIR}/tools.cmake)

# The files' modes as an install makes them, whatever the umask that they
# were unpacked under: rwxr-xr-x for folders and programs, rw-r--r-- for
# the rest.
set(KYSELY_INSTALL_MODES u=rwX,go=rX)

# kysely_source_epoch(<variable> <source folder> [<fallback>]): the time,
# in seconds since 1970, of the source's last commit. A builder's
# SOURCE_DATE_EPOCH wins. Otherwise an unpacked source tarball's file
# SOURCE_DATE_EPOCH comes first, since the tarball may be unpacked into
# another project's git clone; in a clone, git's time of the last commit.
# Without either, <fallback>, or, with none given, an error.
function(kysely_source_epoch variable source)
    set(epoch "")
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(epoch "$ENV{SOURCE_DATE_EPOCH}")
        set(from "SOURCE_DATE_EPOCH in the environment")
    elseif(EXISTS "${source}/SOURCE_DATE_EPOCH")
        file(STRINGS "${source}/SOURCE_DATE_EPOCH" epoch LIMIT_COUNT 1)
        set(from "${source}/SOURCE_DATE_EPOCH")
    else()
        find_program(KYSELY_GIT git)
        if(KYSELY_GIT)
            execute_process(COMMAND "${KYSELY_GIT}" -C "${source}" log -1 --format=%ct
                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        endif()
        set(from "git log")
        if(NOT epoch MATCHES "^[0-9]+$")
            if(ARGC LESS 3)
                message(FATAL_ERROR "No git history in ${source}: its last commit gives "
                    "the files their time. Make it from a git clone (Debian package git).")
            endif()
            message(STATUS "No git history in ${source}: the files' times are the "
                "release date in CHANGELOG.md")
            set(epoch "${ARGV2}")
            set(from "the release date in CHANGELOG.md")
        endif()
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${from} gives '${epoch}', not a number of seconds")
    endif()
    set(${variable} ${epoch} PARENT_SCOPE)
endfunction()

# kysely_pack_tarball(<tarball> <folder> <epoch> <tar> <gzip> <member>...):
# packs the members of <folder> into <tarball>, gzipped, as every tarball
# of the project is: in C's name order, owned by root, with the modes an
# install makes whatever the umask, every time <epoch>, and no name or
# time in the gzip header.
function(kysely_pack_tarball tarball folder epoch tar gzip)
    set(ENV{LC_ALL} C)
    kysely_run(
        COMMAND "${tar}" --create --file=- --directory=${folder} --format=gnu --sort=name
            --owner=0 --group=0 --numeric-owner --mtime=@${epoch} --mode=${KYSELY_INSTALL_MODES}
            ${ARGN}
        COMMAND "${gzip}" -9n
        OUTPUT_FILE "${tarball}")
endfunction()
