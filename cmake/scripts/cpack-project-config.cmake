# Read by CPack before it makes each package (CPACK_PROJECT_CONFIG_FILE), so
# that every build of a commit makes the same bytes, wherever and whenever
# it is made.

# The archives record a time for every file, and CPack takes it from
# SOURCE_DATE_EPOCH: the time of the source's last commit, or, without one,
# midnight UTC of the newest release's date in CHANGELOG.md
# (reproducible.cmake).
include(${CPACK_KYSELY_SOURCE_DIR}/cmake/modules/reproducible.cmake)
kysely_source_epoch(epoch "${CPACK_KYSELY_SOURCE_DIR}" "${CPACK_KYSELY_RELEASE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${epoch})

# A ZIP stores local times: made at UTC, it does not show the builder's time
# zone. POSIX spelling, which needs no time zone database.
set(ENV{TZ} UTC0)
