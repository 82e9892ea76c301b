# The project's one way to find a tool and to run one, for its CMake files
# and its scripts (cmake -P) alike.

# kysely_find_tool(<variable> <name> <what it is for> <Debian package>):
# finds the program <name> as <variable>, or stops with what it is for and
# which Debian package has it.
function(kysely_find_tool variable name purpose package)
    find_program(${variable} ${name})
    if(NOT ${variable})
        message(FATAL_ERROR "${name} not found: ${purpose}. Install the Debian package "
            "${package}.")
    endif()
endfunction()

# kysely_run(<execute_process arguments>): runs a command, or a pipeline of
# them, and stops with the command and its errors if one fails.
function(kysely_run)
    execute_process(${ARGN} RESULTS_VARIABLE results ERROR_VARIABLE errors)
    foreach(result IN LISTS results)
        if(NOT result EQUAL 0)
            string(REPLACE ";" " " command "${ARGN}")
            message(FATAL_ERROR "${command}\nfailed (${results}): ${errors}")
        endif()
    endforeach()
endfunction()
