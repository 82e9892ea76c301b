# The source release: the target source_package makes
# <build>/kysely-VERSION.tar.gz and its checksum file from the git clone
# (cmake/scripts/make-source-tarball.cmake); the workflow preset "source" makes and
# tests it.
set(KYSELY_SOURCE_TARBALL_TOP ${PROJECT_NAME}-${PROJECT_VERSION})
add_custom_target(source_package
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DOUTPUT_DIR=${PROJECT_BINARY_DIR} -DTOP=${KYSELY_SOURCE_TARBALL_TOP}
        -P ${PROJECT_SOURCE_DIR}/cmake/scripts/make-source-tarball.cmake
    COMMENT "Making the source tarball ${KYSELY_SOURCE_TARBALL_TOP}.tar.gz"
    VERBATIM)
