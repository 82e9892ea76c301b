# Writes the debian/ folder of a distribution's build into an unpacked
# source tarball (or a clone), as a packager starts one: packaging/debian
# as it is, and the changelog and copyright made from CHANGELOG.md and
# LICENSE.
#
#   cmake -DSOURCE_DIR=<source> -P cmake/scripts/debian-folder.cmake
#
# Then dpkg-buildpackage builds it there: dh for every step, the program's
# own install, its tests under dh_auto_test.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "debian-folder.cmake: -DSOURCE_DIR=... is missing")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../modules/changelog.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../modules/debian.cmake)

# The name and version that project() gives.
include(${CMAKE_CURRENT_LIST_DIR}/project-version.cmake)
kysely_project_version("${SOURCE_DIR}" PROJECT_NAME PROJECT_VERSION)

set(debian "${SOURCE_DIR}/debian")
file(REMOVE_RECURSE "${debian}")
file(COPY "${SOURCE_DIR}/packaging/debian/" DESTINATION "${debian}")
kysely_read_debian_control("${debian}/control")
kysely_read_changelog("${SOURCE_DIR}/CHANGELOG.md" "${KYSELY_MAINTAINER}"
    "${debian}/changelog")
kysely_write_debian_copyright("${SOURCE_DIR}/LICENSE" ${PROJECT_NAME} "${debian}/copyright")
message(STATUS "Debian packaging: ${debian}")
