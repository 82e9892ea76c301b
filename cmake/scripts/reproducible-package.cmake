# Run by CPack after it has made a package and before it writes the
# checksum (CPACK_POST_BUILD_SCRIPTS). Packs the package's files again with
# Debian's tools, so that its bytes do not depend on the machine or the
# user that made it. CPack's own archives list each folder in the order
# the filesystem returns it, record the packing user's uid and gid, and
# the Debian package's Installed-Size adds up the sizes of folders, which
# differ between filesystems.
#
# SOURCE_DATE_EPOCH and TZ are set by cpack-project-config.cmake; the
# tools come from packaging.cmake as CPACK_KYSELY_<TOOL>.

include(${CMAKE_CURRENT_LIST_DIR}/../modules/reproducible.cmake)
kysely_source_epoch(epoch "${CPACK_KYSELY_SOURCE_DIR}" "${CPACK_KYSELY_RELEASE_EPOCH}")

# Installed-Size as dpkg-gencontrol computes it (deb-substvars(5)): each
# regular file and symbolic link in KiB, rounded up, and 1 for anything
# else, folders included, the root folder too. The control files are no
# part of it.
function(kysely_installed_size tree result)
    file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
    set(kib 1)
    foreach(path IN LISTS paths)
        if(path MATCHES "^DEBIAN(/|$)")
            continue()
        endif()
        if(IS_SYMLINK "${tree}/${path}")
            file(READ_SYMLINK "${tree}/${path}" target)
            string(LENGTH "${target}" bytes)
        elseif(IS_DIRECTORY "${tree}/${path}")
            math(EXPR kib "${kib} + 1")
            continue()
        else()
            file(SIZE "${tree}/${path}" bytes)
        endif()
        math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endforeach()
    set(${result} ${kib} PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(folder "${package}" DIRECTORY)
    set(tree "${folder}/reproducible")
    file(REMOVE_RECURSE "${tree}")
    file(MAKE_DIRECTORY "${tree}")

    if(package MATCHES "\\.deb$")
        # dpkg-deb packs sorted, as root, with fixed modes in the ar
        # headers and no time later than SOURCE_DATE_EPOCH.
        kysely_run(COMMAND "${CPACK_KYSELY_DPKG_DEB}" --raw-extract "${package}" "${tree}")
        kysely_run(COMMAND "${CPACK_KYSELY_CHMOD}" -R ${KYSELY_INSTALL_MODES} "${tree}")
        kysely_installed_size("${tree}" kib)
        file(READ "${tree}/DEBIAN/control" control)
        if(NOT control MATCHES "(^|\n)Installed-Size: [0-9]+\n")
            message(FATAL_ERROR "${package}: no Installed-Size field in its control file")
        endif()
        string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1Installed-Size: ${kib}\n"
            control "${control}")
        file(WRITE "${tree}/DEBIAN/control" "${control}")
        kysely_run(COMMAND "${CPACK_KYSELY_DPKG_DEB}" --root-owner-group -Zgzip -z9
            --build "${tree}" "${package}" OUTPUT_QUIET)
    elseif(package MATCHES "\\.tar\\.gz$")
        kysely_run(COMMAND "${CPACK_KYSELY_TAR}" -xzf "${package}" -C "${tree}")
        file(GLOB top_folders RELATIVE "${tree}" "${tree}/*")
        list(SORT top_folders)
        kysely_pack_tarball("${package}" "${tree}" ${epoch} "${CPACK_KYSELY_TAR}"
            "${CPACK_KYSELY_GZIP}" ${top_folders})
    elseif(package MATCHES "\\.zip$")
        # Sorts the members, sets their times and modes and zeroes the
        # owners that Info-ZIP's Unix field records.
        kysely_run(COMMAND "${CPACK_KYSELY_STRIP_NONDETERMINISM}" --type zip
            --timestamp ${epoch} "${package}" OUTPUT_QUIET)
    else()
        message(FATAL_ERROR "${package}: no way to make this kind of package reproducible")
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
