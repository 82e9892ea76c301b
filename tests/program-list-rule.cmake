# cmake -DSOURCE_DIR=<source tree> -DWORK_DIR=<folder> -P program-list-rule.cmake
#
# web/program-list.cmake's rule for the lost-output report, on main.cpp as
# it is and on two that it must refuse: one without the report, and one
# whose report reads std::cin. Each runs in a cmake of its own, as the
# page's build includes the file, in WORK_DIR/<case>/.
cmake_minimum_required(VERSION 3.25)
file(READ ${SOURCE_DIR}/src/main.cpp real)
set(without_report [=[
#include <iostream>

int main()
{
    int answer = 0;
    std::cout << "Anna luku: " << std::endl;
    std::cin >> answer;
    std::cin.get();
    return 0;
}
]=])
string(REPLACE "        return 1;" "        std::cin.get();\n        return 1;" reading_report
    "${real}")
if(reading_report STREQUAL real)
    message(FATAL_ERROR "src/main.cpp has no 'return 1;' in its report to put a read before.")
endif()
# Each case: its name, its main.cpp, and what the build says ("" where it
# passes).
set(case_names real without_report reading_report)
set(expected_real "")
set(expected_without_report "src/main.cpp has no line of code with 'output_lost'")
set(expected_reading_report "line [0-9]+: 'std::cin.get\\(\\);' is part of the lost-output report")
foreach(case IN LISTS case_names)
    set(folder ${WORK_DIR}/${case})
    file(REMOVE_RECURSE ${folder})
    if(case STREQUAL "real")
        file(WRITE ${folder}/src/main.cpp "${real}")
    else()
        file(WRITE ${folder}/src/main.cpp "${${case}}")
    endif()
    file(WRITE ${folder}/build.cmake "cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/web/page-text.cmake)
include(${SOURCE_DIR}/web/program-list.cmake)
file(WRITE \${CMAKE_CURRENT_BINARY_DIR}/source.html \"\${KYSELY_SOURCE_HTML}\")
")
    execute_process(COMMAND ${CMAKE_COMMAND} -DPROJECT_SOURCE_DIR=${folder} -P build.cmake
        WORKING_DIRECTORY ${folder} RESULT_VARIABLE status ERROR_VARIABLE said
        OUTPUT_VARIABLE output)
    # CMake wraps its message's lines.
    string(REGEX REPLACE "[ \n]+" " " said_plain "${said}")
    if(expected_${case} STREQUAL "")
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "${case}: the build failed:\n${said}")
        endif()
        file(READ ${folder}/source.html html)
        foreach(wanted "<span class=\"lost-output\" data-note=\"Tulostusvirheen ilmoitus: ei kuulu dialogiin\">#include &lt;cerrno&gt;"
                "<span class=\"lost-output\">    note_lost_output();</span>"
                "std::strerror(output_error);\n        std::cerr &lt;&lt; std::endl;\n        return 1;\n    }</span>\n    return 0;")
            string(FIND "${html}" "${wanted}" at)
            if(at EQUAL -1)
                message(FATAL_ERROR "${case}: the code shown has no '${wanted}':\n${html}")
            endif()
        endforeach()
    elseif(status EQUAL 0)
        message(FATAL_ERROR "${case}: the build passed; it should have said: ${expected_${case}}")
    elseif(NOT said_plain MATCHES "${expected_${case}}")
        message(FATAL_ERROR "${case}: the build failed, but not saying "
            "'${expected_${case}}':\n${said}")
    endif()
    message(STATUS "${case}: as expected")
endforeach()
