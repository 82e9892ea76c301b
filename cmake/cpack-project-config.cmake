# Read by CPack before it makes each package (CPACK_PROJECT_CONFIG_FILE), so
# that every build of a commit makes the same bytes, wherever and whenever
# it is made.

# The archives record a time for every file, and CPack takes it from
# SOURCE_DATE_EPOCH. A builder's own value wins; otherwise it is the time of
# the last commit, or, without git or its history, midnight UTC of the
# newest release's date in CHANGELOG.md.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_program(KYSELY_GIT git)
    set(commit_time "")
    if(KYSELY_GIT)
        execute_process(
            COMMAND "${KYSELY_GIT}" -C "${CPACK_KYSELY_SOURCE_DIR}" log -1 --format=%ct
            OUTPUT_VARIABLE commit_time
            OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET)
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
