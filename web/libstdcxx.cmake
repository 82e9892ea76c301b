# GNU libstdc++ for the page's programs that read as g++ reads (the
# page's default; CMakeLists.txt links them): the target libstdcxx,
# ${libstdcxx_archive} with libsupc++ in it, its headers
# ${libstdcxx_includes}, its major version ${libstdcxx_major}.
# libstdc++ is built at build time from the GCC source tarball of Debian's
# gcc-N-source, N the release's GCC (12 on Debian 12, 14 on 13); nothing
# of it is downloaded, and none of it is in this project. The built
# library, its archive and headers, is kept in a cache folder
# (KYSELY_LIBSTDCXX_CACHE), in an entry named by everything it is made
# from, and every build folder takes it from there: it is built once for
# its inputs, not once a build folder.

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

# The Debian package, and its version, that holds a program: Emscripten's
# and its clang's own revisions, which their version numbers leave out.
function(owning_package path variable)
    get_filename_component(path ${path} REALPATH)
    execute_process(COMMAND dpkg-query -S ${path}
        OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result ERROR_QUIET)
    if(result EQUAL 0 AND owner MATCHES "^([^:, ]+)(:[^:, ]+)?: ")
        set(package ${CMAKE_MATCH_1})
        execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
            OUTPUT_VARIABLE version ERROR_QUIET)
        set(${variable} "${package} ${version}" PARENT_SCOPE)
    else()
        set(${variable} "${path}, of no Debian package" PARENT_SCOPE)
    endif()
endfunction()
owning_package(${CMAKE_CXX_COMPILER} emscripten_package)
owning_package(${clangxx} clang_package)
execute_process(COMMAND ${clangxx} --version
    OUTPUT_VARIABLE clang_version ERROR_QUIET)
string(REGEX REPLACE "\n.*" "" clang_version "${clang_version}")

# What the library is built from and with, in one file, rewritten only
# when it changes: the build step runs again when the package, Emscripten,
# its clang or the flags change. make's jobs are not in it: the library
# is the same bytes built with one job or with many.
set(libstdcxx_cxxflags -Oz)
set(libstdcxx_host wasm32-unknown-linux-musl)
file(CONFIGURE OUTPUT ${libstdcxx_dir}/built-from.txt CONTENT
"${gcc_package} ${gcc_package_version}: ${gcc_tarball}
Emscripten ${EMSCRIPTEN_VERSION} (${emscripten_package}): ${CMAKE_CXX_COMPILER}
${clang_version} (${clang_package}): ${clangxx} ${flags}
host ${libstdcxx_host}, CXXFLAGS ${libstdcxx_cxxflags}
")
# make's jobs, one for each CPU that the build may use: ProcessorCount
# counts those of its CPU set, as nproc does, which taskset or a
# container narrows.
include(ProcessorCount)
ProcessorCount(jobs)
if(jobs EQUAL 0)
    set(jobs 1)
endif()

# The cache folder: $XDG_CACHE_HOME/kysely or ~/.cache/kysely, as for
# other programs' caches; empty for none, and then the library is built
# in the build folder only.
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
    "Where the page's libstdc++ is kept once built, for every build folder (none if empty)")

# The cache entry: the package and its version, and a hash of the rest
# of what the library is made from (built-from.txt), of the build script
# and of the compiler wrapper, which configure and make run.
set(build_script ${PROJECT_SOURCE_DIR}/cmake/scripts/build-libstdcxx.cmake)
file(READ ${libstdcxx_dir}/built-from.txt key)
file(READ ${build_script} script)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/libstdc++/compiler.in wrapper)
string(SHA256 key "${key}${script}${wrapper}")
string(SUBSTRING ${key} 0 16 key)
set(libstdcxx_entry "")
if(KYSELY_LIBSTDCXX_CACHE)
    set(libstdcxx_entry
        ${KYSELY_LIBSTDCXX_CACHE}/libstdc++-${gcc_package}-${gcc_package_version}-${key})
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${build_script} ${CMAKE_CURRENT_SOURCE_DIR}/libstdc++/compiler.in)

# The library as this build folder uses it: the cache entry's copy, or
# the library built here.
set(libstdcxx_archive ${libstdcxx_dir}/lib/libstdc++.a)
set(libstdcxx_work ${libstdcxx_dir}/work)
# The build script's arguments but where it builds and what it makes, for
# the test that builds the library again elsewhere (one a line).
set(libstdcxx_arguments -DTARBALL=${gcc_tarball}
    -DCXX=${libstdcxx_dir}/bin/c++ -DCC=${libstdcxx_dir}/bin/cc
    -DAR=${CMAKE_AR} -DRANLIB=${CMAKE_RANLIB} -DHOST=${libstdcxx_host}
    "-DCXXFLAGS=${libstdcxx_cxxflags}")
list(JOIN libstdcxx_arguments "\n" lines)
file(CONFIGURE OUTPUT ${libstdcxx_dir}/build-arguments.txt CONTENT "${lines}\n")
add_custom_command(OUTPUT ${libstdcxx_archive}
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=$ENV{NODE_PATH} --
        ${CMAKE_COMMAND} ${libstdcxx_arguments} -DJOBS=${jobs}
        -DWORK=${libstdcxx_work} -DENTRY=${libstdcxx_entry} -DOUTPUT=${libstdcxx_dir}
        -P ${build_script}
    DEPENDS ${gcc_tarball} ${build_script} ${libstdcxx_dir}/built-from.txt
        ${libstdcxx_dir}/bin/c++ ${libstdcxx_dir}/bin/cc
    COMMENT "libstdc++ from ${gcc_package}'s GCC sources, built with Emscripten or from the cache"
    VERBATIM)
add_custom_target(libstdcxx DEPENDS ${libstdcxx_archive})

# The headers, as g++ reads its own: the target's (c++config.h), then the
# rest, libsupc++'s among them.
set(libstdcxx_includes ${libstdcxx_dir}/include/${libstdcxx_host} ${libstdcxx_dir}/include)

# Its version, for the page's choice of library and the read path's list;
# for the test that builds it again, its entry, the build script and its
# arguments.
set(libstdcxx_major ${gcc_major})
set_property(GLOBAL PROPERTY KYSELY_LIBSTDCXX_BUILD
    ${libstdcxx_entry} ${build_script} ${libstdcxx_dir}/build-arguments.txt)
