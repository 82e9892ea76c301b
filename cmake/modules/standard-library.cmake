# Which C++ standard library the build uses, and its major version, read
# off the compiler's predefined macros once <ciso646> is included:
#   KYSELY_STDLIB          "libstdc++" or "libc++"
#   KYSELY_STDLIB_VERSION  the major version, e.g. 12 (GCC 12's libstdc++)
#                          or 19 (libc++ 19)
# The hardening chooses its library checks by it, and the tests the
# libraries' own ways of reading floats.

separate_arguments(flags NATIVE_COMMAND "${CMAKE_CXX_FLAGS}")
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/standard-library.cpp" "#include <ciso646>\n")
execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${flags} -E -dM "${CMAKE_CURRENT_BINARY_DIR}/standard-library.cpp"
    OUTPUT_VARIABLE macros
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} could not include <ciso646>: ${errors}")
endif()
if(macros MATCHES "#define _LIBCPP_VERSION ([0-9]+)")
    set(KYSELY_STDLIB "libc++")
    # 14000 is libc++ 14.0; from 16 on the form is 160000.
    if(CMAKE_MATCH_1 GREATER_EQUAL 100000)
        math(EXPR KYSELY_STDLIB_VERSION "${CMAKE_MATCH_1} / 10000")
    else()
        math(EXPR KYSELY_STDLIB_VERSION "${CMAKE_MATCH_1} / 1000")
    endif()
elseif(macros MATCHES "#define _GLIBCXX_RELEASE ([0-9]+)")
    set(KYSELY_STDLIB "libstdc++")
    set(KYSELY_STDLIB_VERSION ${CMAKE_MATCH_1})
else()
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} uses neither libstdc++ nor libc++: "
        "build with one of them.")
endif()
message(STATUS "C++ standard library: ${KYSELY_STDLIB} ${KYSELY_STDLIB_VERSION}")
