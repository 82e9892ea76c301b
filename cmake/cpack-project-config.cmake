# Read by CPack before it makes each package (CPACK_PROJECT_CONFIG_FILE), so
# that every build of a commit makes the same bytes, wherever and whenever
# it is made.

# The archives record a time for every file, and CPack takes it from
# SOURCE_DATE_EPOCH. A builder's own value wins; otherwise it is the time of
# the last commit: in an unpacked source tarball, the one its file
# SOURCE_DATE_EPOCH records, which comes first, since the tarball may be
# unpacked into another project's git clone; in the clone, git's. Without
# either, it is midnight UTC of the newest release's date in CHANGELOG.md.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(commit_time "")
    set(recorded "${CPACK_KYSELY_SOURCE_DIR}/SOURCE_DATE_EPOCH")
    if(EXISTS "${recorded}")
        file(STRINGS "${recorded}" commit_time LIMIT_COUNT 1)
        if(NOT commit_time MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${recorded}: '${commit_time}' is not a number of seconds")
        endif()
    else()
        find_program(KYSELY_GIT git)
        if(KYSELY_GIT)
            execute_process(
                COMMAND "${KYSELY_GIT}" -C "${CPACK_KYSELY_SOURCE_DIR}" log -1 --format=%ct
                OUTPUT_VARIABLE commit_time
                OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
        endif()
    endif()
    if(commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    else()
        message(STATUS "No git history in ${CPACK_KYSELY_SOURCE_DIR}: the package's "
            "times are the release date in CHANGELOG.md")
        set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KYSELY_RELEASE_EPOCH})
    endif()
endif()

# A ZIP stores local times: made at UTC, it does not show the builder's time
# zone. POSIX spelling, which needs no time zone database.
set(ENV{TZ} UTC0)
