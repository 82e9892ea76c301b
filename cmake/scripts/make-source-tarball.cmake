# Makes the source tarball <TOP>.tar.gz and its checksum file in
# <OUTPUT_DIR>: the files that git tracks in <SOURCE_DIR>, as they are in
# the working tree, in one folder <TOP>/, and a file SOURCE_DATE_EPOCH
# with the time of the last commit, which the packages built from the
# unpacked tarball take for their files, as a build in the clone does.
#
#   cmake -DSOURCE_DIR=<clone> -DOUTPUT_DIR=<folder> -DTOP=kysely-VERSION
#         -P cmake/scripts/make-source-tarball.cmake
#
# Packed as the binary tarballs are (reproducible.cmake), so that the same
# commit makes the same bytes whoever packs it, wherever, every time the
# commit's; a SOURCE_DATE_EPOCH in the environment wins.

cmake_minimum_required(VERSION 3.25)

foreach(variable SOURCE_DIR OUTPUT_DIR TOP)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "make-source-tarball.cmake: -D${variable}=... is missing")
    endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/../modules/reproducible.cmake)
foreach(tool git tar gzip)
    string(TOUPPER "${tool}" variable)
    kysely_find_tool(${variable} ${tool} "the source tarball is made with it" ${tool})
endforeach()

kysely_source_epoch(epoch "${SOURCE_DIR}")

# Tracked files only, so nothing of a build; git's own files stay behind.
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" -c core.quotePath=false ls-files
    OUTPUT_VARIABLE listed RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}: ${errors}")
endif()
string(REPLACE "\n" ";" files "${listed}")
list(FILTER files EXCLUDE REGEX "^$|(^|/)\\.git[^/]*$")

set(stage "${OUTPUT_DIR}/source-stage")
file(REMOVE_RECURSE "${stage}")
foreach(path IN LISTS files)
    # A tracked file that the working tree has deleted is no part of it.
    if(NOT EXISTS "${SOURCE_DIR}/${path}")
        continue()
    endif()
    get_filename_component(folder "${stage}/${TOP}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${SOURCE_DIR}/${path}" "${stage}/${TOP}/${path}")
endforeach()
file(WRITE "${stage}/${TOP}/SOURCE_DATE_EPOCH" "${epoch}\n")

set(tarball "${OUTPUT_DIR}/${TOP}.tar.gz")
kysely_pack_tarball("${tarball}" "${stage}" ${epoch} "${TAR}" "${GZIP}" ${TOP})
file(REMOVE_RECURSE "${stage}")

# As CPack writes the binary packages' checksum files, for sha256sum -c.
file(SHA256 "${tarball}" checksum)
file(WRITE "${tarball}.sha256" "${checksum}  ${TOP}.tar.gz\n")
message(STATUS "Source tarball: ${tarball}")
