# kysely_run(<execute_process arguments>): runs a command, or a pipeline of
# them, and stops with the command and its errors if one fails. For the
# scripts that pack the packages and the source tarball.
function(kysely_run)
    execute_process(${ARGN} RESULTS_VARIABLE results ERROR_VARIABLE errors)
    foreach(result IN LISTS results)
        if(NOT result EQUAL 0)
            string(REPLACE ";" " " command "${ARGN}")
            message(FATAL_ERROR "${command}\nfailed (${results}): ${errors}")
        endif()
    endforeach()
endfunction()
