# GNU libstdc++ for the page's programs that read as g++ reads (the
# page's default; CMakeLists.txt links them): the target libstdcxx,
# ${libstdcxx_archive} with libsupc++ in it, its headers
# ${libstdcxx_includes}, its major version ${libstdcxx_major}.
# libstdc++ is built here, at build time, under the build folder, from the
# GCC source tarball of Debian's gcc-N-source, N the release's GCC (12 on
# Debian 12, 14 on 13); nothing of it is downloaded, and none of it is in
# this project. configure's answers are kept between builds, in a file
# named by what they depend on (KYSELY_LIBSTDCXX_CACHE), since its
# hundreds of probes, each a compile and many a link, take longer than
# the library's compile.

# The release's GCC, from /etc/debian_version; KYSELY_GCC_SOURCE_PACKAGE
# chooses another.
set(gcc_for_release 12=12 13=14)
set(gcc_major "")
if(EXISTS /etc/debian_version)
    file(STRINGS /etc/debian_version debian_version LIMIT_COUNT 1)
    string(REGEX MATCH "^[0-9]+" debian_release "${debian_version}")
    foreach(pair IN LISTS gcc_for_release)
        if(pair MATCHES "^${debian_release}=([0-9]+)$")
            set(gcc_major ${CMAKE_MATCH_1})
        endif()
    endforeach()
endif()
if(NOT gcc_major)
    set(gcc_major 12)
endif()
set(KYSELY_GCC_SOURCE_PACKAGE gcc-${gcc_major}-source CACHE STRING
    "The Debian package whose GCC sources the page's libstdc++ program is built from")
if(NOT KYSELY_GCC_SOURCE_PACKAGE MATCHES "^gcc-([0-9]+)-source$")
    message(FATAL_ERROR "KYSELY_GCC_SOURCE_PACKAGE is ${KYSELY_GCC_SOURCE_PACKAGE}, "
        "not a Debian package gcc-N-source")
endif()
set(gcc_major ${CMAKE_MATCH_1})
set(gcc_package ${KYSELY_GCC_SOURCE_PACKAGE})

# The package puts the tarball in /usr/src/gcc-N/, beside others (gm2's).
file(GLOB gcc_tarball /usr/src/gcc-${gcc_major}/gcc-[0-9]*.tar.*)
list(LENGTH gcc_tarball tarballs)
if(NOT tarballs EQUAL 1)
    message(FATAL_ERROR "The page's libstdc++ program is built from the GCC sources of "
        "Debian's package ${gcc_package}, whose tarball (/usr/src/gcc-${gcc_major}/"
        "gcc-*.tar.*) is not there: install ${gcc_package} (as root: apt-get install "
        "${gcc_package}, or bash .ci/install-packages).")
endif()
execute_process(COMMAND dpkg-query -W -f=\${Version} ${gcc_package}
    OUTPUT_VARIABLE gcc_package_version RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0)
    set(gcc_package_version unknown)
endif()
message(STATUS "libstdc++ for the page's program: ${gcc_tarball} "
    "(${gcc_package} ${gcc_package_version})")

# The compiler wrappers that configure and make run (libstdc++/compiler.in).
# Emscripten's clang is the one that em++ -v names.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -v -E -x c++ /dev/null
    OUTPUT_QUIET ERROR_VARIABLE driver_output RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT driver_output MATCHES "(^|\n) *\"?(/[^\" ]*clang\\+\\+[^\" ]*)\"? ")
    message(FATAL_ERROR "em++ -v names no clang++:\n${driver_output}")
endif()
set(clangxx ${CMAKE_MATCH_2})
string(REGEX REPLACE "clang\\+\\+" "clang" clangc ${clangxx})
execute_process(COMMAND ${CMAKE_CXX_COMPILER} --cflags
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(libstdcxx_dir ${CMAKE_CURRENT_BINARY_DIR}/libstdc++-build)
set(driver ${CMAKE_CXX_COMPILER})
set(clang ${clangxx})
set(language_flags "-nostdinc++ -std=gnu++17 -fsized-deallocation")
configure_file(libstdc++/compiler.in ${libstdcxx_dir}/bin/c++ @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
set(driver ${CMAKE_C_COMPILER})
if(NOT driver)
    string(REGEX REPLACE "em\\+\\+$" "emcc" driver ${CMAKE_CXX_COMPILER})
endif()
set(clang ${clangc})
set(language_flags "")
configure_file(libstdc++/compiler.in ${libstdcxx_dir}/bin/cc @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
# For the test of their links (tests/test_probe_links.py).
set_property(GLOBAL PROPERTY KYSELY_LIBSTDCXX_WRAPPERS ${libstdcxx_dir}/bin/cc ${libstdcxx_dir}/bin/c++)

# What the library is built from and with, in one file, rewritten only
# when it changes: the build step runs again when the package, Emscripten,
# or the flags change.
set(libstdcxx_cxxflags -Oz)
set(libstdcxx_host wasm32-unknown-linux-musl)
# make's jobs, one for each CPU that the build may use: ProcessorCount
# counts those of its CPU set, as nproc does, which taskset or a
# container narrows.
include(ProcessorCount)
ProcessorCount(jobs)
if(jobs EQUAL 0)
    set(jobs 1)
endif()
file(CONFIGURE OUTPUT ${libstdcxx_dir}/built-from.txt CONTENT
"${gcc_package} ${gcc_package_version}: ${gcc_tarball}
Emscripten ${EMSCRIPTEN_VERSION}: ${clangxx} ${flags}
host ${libstdcxx_host}, CXXFLAGS ${libstdcxx_cxxflags}
")

# configure's answers for this package, Emscripten, these flags and this
# way of building, in the cache folder (none where it is empty).
if(DEFINED ENV{XDG_CACHE_HOME} AND IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
    set(cache_home $ENV{XDG_CACHE_HOME})
elseif(DEFINED ENV{HOME} AND IS_ABSOLUTE "$ENV{HOME}")
    set(cache_home $ENV{HOME}/.cache)
else()
    set(cache_home "")
endif()
if(cache_home)
    set(cache_home ${cache_home}/kysely)
endif()
set(KYSELY_LIBSTDCXX_CACHE "${cache_home}" CACHE PATH
    "Where configure's answers for the page's libstdc++ are kept between builds (none if empty)")
set(build_script ${PROJECT_SOURCE_DIR}/cmake/scripts/build-libstdcxx.cmake)
file(READ ${libstdcxx_dir}/built-from.txt key)
file(READ ${build_script} script)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/libstdc++/compiler.in wrapper)
string(SHA256 key "${key}${script}${wrapper}")
string(SUBSTRING ${key} 0 16 key)
set(config_cache_option)
if(KYSELY_LIBSTDCXX_CACHE)
    set(config_cache_option
        -DCONFIG_CACHE=${KYSELY_LIBSTDCXX_CACHE}/${gcc_package}-${gcc_package_version}-${key}.config.cache)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${build_script} ${CMAKE_CURRENT_SOURCE_DIR}/libstdc++/compiler.in)

set(libstdcxx_archive ${libstdcxx_dir}/lib/libstdc++.a)
set(libstdcxx_work ${libstdcxx_dir}/work)
add_custom_command(OUTPUT ${libstdcxx_archive}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${libstdcxx_dir}/lib
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=$ENV{NODE_PATH} --
        ${CMAKE_COMMAND} -DTARBALL=${gcc_tarball} -DWORK=${libstdcxx_work}
        -DCXX=${libstdcxx_dir}/bin/c++ -DCC=${libstdcxx_dir}/bin/cc
        -DAR=${CMAKE_AR} -DRANLIB=${CMAKE_RANLIB} -DHOST=${libstdcxx_host}
        "-DCXXFLAGS=${libstdcxx_cxxflags}" -DJOBS=${jobs} -DARCHIVE=${libstdcxx_archive}
        ${config_cache_option} -P ${build_script}
    DEPENDS ${gcc_tarball} ${build_script} ${libstdcxx_dir}/built-from.txt
        ${libstdcxx_dir}/bin/c++ ${libstdcxx_dir}/bin/cc
    COMMENT "Building libstdc++ from ${gcc_package}'s GCC sources with Emscripten"
    VERBATIM)
add_custom_target(libstdcxx DEPENDS ${libstdcxx_archive})

# The headers: the target's (c++config.h), the build's, libsupc++'s.
set(libstdcxx_includes
    ${libstdcxx_work}/build/include/${libstdcxx_host}
    ${libstdcxx_work}/build/include
    ${libstdcxx_work}/gcc/libstdc++-v3/libsupc++)

# Its version, for the page's choice of library and the read path's list.
set(libstdcxx_major ${gcc_major})
