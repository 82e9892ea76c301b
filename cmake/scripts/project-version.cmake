# The project's name and version as project() in CMakeLists.txt gives
# them, read off its text, for what runs without configuring: CI's scripts
# and the debian/ folder of a distribution's build.
#
#   cmake -P cmake/scripts/project-version.cmake
#
# writes the version (1.8.0, say) on a line; included, it gives
# kysely_project_version(<source> <name-var> <version-var>).
cmake_minimum_required(VERSION 3.25)

function(kysely_project_version source name_var version_var)
    file(READ "${source}/CMakeLists.txt" text)
    if(NOT text MATCHES "project\\(([A-Za-z0-9_-]+)[ \n]+VERSION ([0-9]+(\\.[0-9]+)*)[ \n)]")
        message(FATAL_ERROR "${source}/CMakeLists.txt: no project(NAME VERSION ...)")
    endif()
    set(${name_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
    set(${version_var} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
    kysely_project_version("${source}" name version)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${version}")
endif()
