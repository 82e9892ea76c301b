# Reads CHANGELOG.md, whose releases are headed "## VERSION - YYYY-MM-DD",
# the newest first, each a list of "- " items continued on lines indented
# by two spaces. The newest release must be the project's version.
#
# kysely_read_changelog(<markdown> <maintainer> <debian_changelog>) sets
#   KYSELY_RELEASE_DATE   the newest release's date, YYYY-MM-DD
#   KYSELY_RELEASE_EPOCH  midnight UTC of that date, in seconds since 1970
# and writes the whole changelog in Debian's format to <debian_changelog>,
# each release signed by <maintainer> at midnight UTC of its date. Debian
# wants each entry newer than the one before, so releases of one day are
# signed a second apart, in their order.

# Days since 1970-01-01 of a date in the proleptic Gregorian calendar, for
# years from 1970 on (the algorithm of "days from civil").
function(kysely_days_since_1970 year month day result)
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era
        "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    set(${result} ${days} PARENT_SCOPE)
endfunction()

function(kysely_read_changelog markdown maintainer debian_changelog)
    file(READ "${markdown}" text)
    # One list element a line; a semicolon in the text stays a character.
    string(REPLACE ";" "\\;" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")

    # Every release's date, the newest first, for the same-day seconds.
    set(dates "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^## [^ ]+ - ([0-9-]+)$")
            list(APPEND dates ${CMAKE_MATCH_1})
        endif()
    endforeach()
    list(APPEND dates "")  # so that a sublist after the oldest is empty, not an error
    set(release_index 0)

    # string(TIMESTAMP) writes the time of SOURCE_DATE_EPOCH where it is
    # set, in English whatever the locale: the builder's own is put back.
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(builders_epoch "$ENV{SOURCE_DATE_EPOCH}")
    endif()
    set(debian "")
    set(signature "")
    set(newest_version "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^## ([^ ]+) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
            set(version ${CMAKE_MATCH_1})
            set(date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
            set(year ${CMAKE_MATCH_2})
            set(month ${CMAKE_MATCH_3})
            set(day ${CMAKE_MATCH_4})
            # Leading zeros would make math() read the number as octal.
            string(REGEX REPLACE "^0" "" month ${month})
            string(REGEX REPLACE "^0" "" day ${day})
            kysely_days_since_1970(${year} ${month} ${day} days)
            math(EXPR midnight "${days} * 86400")
            set(ENV{SOURCE_DATE_EPOCH} ${midnight})
            string(TIMESTAMP day_name "%a, %d %b %Y" UTC)
            if(signature)
                string(APPEND debian "\n${signature}\n\n")
            else()
                set(newest_version ${version})
                set(KYSELY_RELEASE_DATE ${date} PARENT_SCOPE)
                set(KYSELY_RELEASE_EPOCH ${midnight} PARENT_SCOPE)
            endif()
            # The older releases of the same day, one second each.
            math(EXPR release_index "${release_index} + 1")
            list(SUBLIST dates ${release_index} -1 same_day)
            list(FILTER same_day INCLUDE REGEX "^${date}$")
            list(LENGTH same_day second)
            string(LENGTH "${second}" digits)
            if(digits LESS 2)
                set(second "0${second}")
            endif()
            string(APPEND debian "${PROJECT_NAME} (${version}) unstable; urgency=medium\n\n")
            set(signature " -- ${maintainer}  ${day_name} 00:00:${second} +0000")
        elseif(signature AND line MATCHES "^- (.+)$")
            string(APPEND debian "  * ${CMAKE_MATCH_1}\n")
        elseif(signature AND line MATCHES "^  (.+)$")
            string(APPEND debian "    ${CMAKE_MATCH_1}\n")
        endif()
    endforeach()

    if(DEFINED builders_epoch)
        set(ENV{SOURCE_DATE_EPOCH} "${builders_epoch}")
    else()
        unset(ENV{SOURCE_DATE_EPOCH})
    endif()

    if(NOT newest_version STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "${markdown}: the newest release is '${newest_version}', but "
            "project(VERSION) is ${PROJECT_VERSION}. Add a heading "
            "'## ${PROJECT_VERSION} - YYYY-MM-DD' with what the release holds.")
    endif()
    # Written only when it changes, so that what is made from it is not
    # made again at every configure.
    string(APPEND debian "\n${signature}\n")
    set(written "")
    if(EXISTS "${debian_changelog}")
        file(READ "${debian_changelog}" written)
    endif()
    if(NOT written STREQUAL debian)
        file(WRITE "${debian_changelog}" "${debian}")
    endif()
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${markdown}")
    endif()
endfunction()
