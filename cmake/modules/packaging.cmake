# What each build installs, and its release package, which CPack makes
# with cpack --preset NAME after the build.

# Each build's own kind of package. include(CPack) changes CPACK_GENERATOR
# while it writes the source package's configuration, so the tests take the
# kind from KYSELY_PACKAGE_GENERATOR.
if(WIN32 OR EMSCRIPTEN)
    set(KYSELY_PACKAGE_GENERATOR ZIP)
elseif(KYSELY_STATIC)
    set(KYSELY_PACKAGE_GENERATOR TGZ)
else()
    set(KYSELY_PACKAGE_GENERATOR DEB)
endif()
# The maintainer, the description and the section, as the Debian
# packaging states them.
include(debian)
kysely_read_debian_control(${PROJECT_SOURCE_DIR}/packaging/debian/control)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/debian/control)
if(NOT KYSELY_DESCRIPTION_SUMMARY STREQUAL PROJECT_DESCRIPTION)
    message(FATAL_ERROR "packaging/debian/control: the Description's summary "
        "'${KYSELY_DESCRIPTION_SUMMARY}' is not project(DESCRIPTION) '${PROJECT_DESCRIPTION}'")
endif()
set(CPACK_PACKAGE_CONTACT "${KYSELY_MAINTAINER}"
    CACHE STRING "The packages' maintainer, name and e-mail address")

include(changelog)
kysely_read_changelog(${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md "${CPACK_PACKAGE_CONTACT}"
    ${CMAKE_CURRENT_BINARY_DIR}/changelog)

include(GNUInstallDirs)
# The folders that an install makes are rwxr-xr-x whatever the umask, so
# that a package's folders do not depend on who built it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32 OR EMSCRIPTEN)
    # A folder to unpack anywhere: the program and its documents side by side.
    set(kysely_bindir .)
    set(kysely_docdir .)
else()
    set(kysely_bindir ${CMAKE_INSTALL_BINDIR})
    set(kysely_docdir ${CMAKE_INSTALL_DOCDIR})
endif()
install(TARGETS kysely RUNTIME DESTINATION ${kysely_bindir})
if(WIN32)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kysely.cmd DESTINATION ${kysely_bindir})
endif()
# A stripped install (CPack's, or cmake --install --strip) also drops the
# sections that Debian's dh_strip drops: the compilers' .comment, naming
# their versions, and .note.
if(CMAKE_STRIP AND NOT EMSCRIPTEN)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${kysely_bindir}/$<TARGET_FILE_NAME:kysely>\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endif()
# The README in English and in Finnish: po4a makes the Finnish one from
# the English and po/fi.po (HACKING.md, Translations).
install(FILES README.md README.fi.md DESTINATION ${kysely_docdir})

# Compresses a file of the build folder as Debian does: -n leaves out the
# name and time, so that the same text always makes the same bytes.
# The target compressed_documents makes them all.
set(compressed_documents "")
function(kysely_compress name)
    add_custom_command(OUTPUT ${name}.gz
        COMMAND ${GZIP_PROGRAM} -9n -c ${name} > ${name}.gz
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${name}
        VERBATIM)
    set(compressed_documents ${compressed_documents} ${name}.gz PARENT_SCOPE)
endfunction()

if(NOT WIN32 AND NOT EMSCRIPTEN)
    # Also for the changelog below.
    kysely_find_tool(GZIP_PROGRAM gzip "the manual pages are compressed with it" gzip)
    # The manual page, and its Finnish translation where man looks for a
    # Finnish locale's pages.
    configure_file(man/kysely.1 kysely.1 @ONLY)
    configure_file(man/fi/kysely.1 fi/kysely.1 @ONLY)
    kysely_compress(kysely.1)
    kysely_compress(fi/kysely.1)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kysely.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fi/kysely.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/fi/man1)
endif()

if(KYSELY_PACKAGE_GENERATOR STREQUAL "DEB")
    # Debian's forms of the license and the changelog: a machine-readable
    # copyright file and the changelog of a native package, compressed.
    kysely_write_debian_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_NAME}
        ${CMAKE_CURRENT_BINARY_DIR}/copyright)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
    kysely_compress(changelog)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${kysely_docdir})
else()
    install(FILES LICENSE CHANGELOG.md DESTINATION ${kysely_docdir})
endif()
if(compressed_documents)
    add_custom_target(compressed_documents ALL DEPENDS ${compressed_documents})
endif()

set(CPACK_PACKAGE_VENDOR "kysely")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "${KYSELY_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_README "${CMAKE_CURRENT_SOURCE_DIR}/README.md")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE")
# The page's kysely.js is no ELF or PE file to strip.
if(NOT EMSCRIPTEN)
    set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
if(EMSCRIPTEN)
    # The page's ZIP: kysely-VERSION-web.
    set(CPACK_SYSTEM_NAME web)
elseif(NOT WIN32)
    # The tarball's name says what it runs on: kysely-VERSION-linux-x86_64.
    # The Windows ZIP keeps CPack's win32, the Debian package its amd64.
    string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()
# The same bytes from every build of a commit: the files' times and the
# time zone are set when CPack runs, in cmake/scripts/cpack-project-config.cmake.
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/scripts/cpack-project-config.cmake")
set(CPACK_KYSELY_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
set(CPACK_KYSELY_RELEASE_EPOCH "${KYSELY_RELEASE_EPOCH}")
# ... and the same order, owners and modes: Debian's tools pack the files
# again in cmake/scripts/reproducible-package.cmake.
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/scripts/reproducible-package.cmake")
# The tools that the script packs with, as CPACK_KYSELY_<TOOL>.
set(why "the ${KYSELY_PACKAGE_GENERATOR} package is packed with it, so that every build makes the same bytes")
if(KYSELY_PACKAGE_GENERATOR STREQUAL "DEB")
    kysely_find_tool(CPACK_KYSELY_DPKG_DEB dpkg-deb "${why}" dpkg)
    kysely_find_tool(CPACK_KYSELY_CHMOD chmod "${why}" coreutils)
elseif(KYSELY_PACKAGE_GENERATOR STREQUAL "TGZ")
    kysely_find_tool(CPACK_KYSELY_TAR tar "${why}" tar)
    kysely_find_tool(CPACK_KYSELY_GZIP gzip "${why}" gzip)
else()
    kysely_find_tool(CPACK_KYSELY_STRIP_NONDETERMINISM strip-nondeterminism "${why}"
        strip-nondeterminism)
endif()
set(CPACK_GENERATOR ${KYSELY_PACKAGE_GENERATOR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION ${KYSELY_SECTION})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
# The source release is the source_package target's tarball
# (source-tarball.cmake), made from what git tracks. CPack's own
# package_source would pack the whole tree, build folders and all: without
# its configuration file the generator makes no such target.
file(REMOVE ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
