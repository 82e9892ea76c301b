# Debian's forms of what packaging/debian and LICENSE state once, for the
# package that CPack makes and for the debian/ folder of a distribution's
# build (cmake/scripts/debian-folder.cmake) alike.

# kysely_read_debian_control(<control>) sets, from the source's control
# file (packaging/debian/control):
#   KYSELY_MAINTAINER            the Maintainer field, name and e-mail address
#   KYSELY_SECTION               the Section field
#   KYSELY_DESCRIPTION_SUMMARY   the Description's first line
#   KYSELY_DESCRIPTION           the lines after it, unindented
function(kysely_read_debian_control control)
    file(READ "${control}" text)
    if(NOT text MATCHES "\nMaintainer: ([^\n]+)\n")
        message(FATAL_ERROR "${control}: no Maintainer field")
    endif()
    set(KYSELY_MAINTAINER "${CMAKE_MATCH_1}" PARENT_SCOPE)
    if(NOT text MATCHES "\nSection: ([^\n]+)\n")
        message(FATAL_ERROR "${control}: no Section field")
    endif()
    set(KYSELY_SECTION "${CMAKE_MATCH_1}" PARENT_SCOPE)
    if(NOT text MATCHES "\nDescription: ([^\n]+)\n((( [^\n]+)\n)+)")
        message(FATAL_ERROR "${control}: no Description field with a summary and lines after it")
    endif()
    set(KYSELY_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}" PARENT_SCOPE)
    string(REGEX REPLACE "(^|\n) " "\\1" description "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "\n$" "" description "${description}")
    set(KYSELY_DESCRIPTION "${description}" PARENT_SCOPE)
endfunction()

# kysely_write_debian_copyright(<license> <name> <copyright>) writes
# <license>, the MIT (Expat) license with its "Copyright (c) ..." line, as
# the machine-readable copyright file <copyright> of the package <name>:
# its license text indented by one space, an empty line written " .".
function(kysely_write_debian_copyright license name copyright)
    file(READ "${license}" text)
    if(NOT text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
        message(FATAL_ERROR "${license}: no 'Copyright (c) ...' line followed by the license text")
    endif()
    set(holders "${CMAKE_MATCH_1}")
    string(REPLACE "\n\n" "\n.\n" license_text "${CMAKE_MATCH_2}")
    string(REPLACE "\n" "\n " license_text " ${license_text}")
    file(WRITE "${copyright}"
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: ${name}\n"
        "\n"
        "Files: *\n"
        "Copyright: ${holders}\n"
        "License: Expat\n"
        "${license_text}\n")
endfunction()
