# Builds libstdc++ for the page's default program from the GCC sources of
# Debian's package, with Emscripten, or takes it from the cache; run by
# web/libstdcxx.cmake as
#
#   cmake -DTARBALL=... -DCXX=... -DCC=... -DAR=... -DRANLIB=... -DHOST=...
#         -DCXXFLAGS=... -DJOBS=... -DWORK=... -DOUTPUT=... [-DENTRY=...]
#         -P build-libstdcxx.cmake
#
# TARBALL is the GCC source tarball, CXX and CC the compiler wrappers
# (web/libstdc++/compiler.in), AR and RANLIB Emscripten's, HOST the
# triplet for configure, JOBS make's jobs, WORK the folder to unpack and
# build in (emptied first). The library goes to OUTPUT as g++ installs
# it: OUTPUT/lib/libstdc++.a, libsupc++'s objects in it as in GCC's own,
# and the headers in OUTPUT/include, the target's in OUTPUT/include/HOST.
# ENTRY, if set, is the cache entry for these very sources, compilers and
# options (its name says which): where it is there, the library is
# copied from it and nothing is built; where it is not, the library is
# built and the entry made, whole or not at all. Each step's output goes
# to a log in WORK, which an error names.
foreach(variable TARBALL WORK CXX CC AR RANLIB HOST CXXFLAGS JOBS OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "build-libstdcxx.cmake: ${variable} not set")
    endif()
endforeach()

# The library into OUTPUT, from a folder that holds it (lib, include),
# its files new, so that what was built against an older copy is built
# again.
function(take folder)
    file(REMOVE_RECURSE ${OUTPUT}/lib ${OUTPUT}/include)
    file(MAKE_DIRECTORY ${OUTPUT})
    execute_process(COMMAND cp -R ${folder}/lib ${folder}/include ${OUTPUT}/
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Could not copy the library from ${folder} to ${OUTPUT}")
    endif()
endfunction()

if(ENTRY AND IS_DIRECTORY ${ENTRY})
    message(STATUS "libstdc++ from the cache: ${ENTRY}")
    take(${ENTRY})
    return()
endif()

# Runs a command in a folder, its output into a log; stops with the log's
# end where the command fails.
function(run log folder)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${folder}
        OUTPUT_FILE ${log}.part ERROR_FILE ${log}.part RESULT_VARIABLE result)
    file(READ ${log}.part output)
    file(APPEND ${log} "${output}")
    file(REMOVE ${log}.part)
    if(NOT result EQUAL 0)
        string(LENGTH "${output}" length)
        if(length GREATER 4000)
            math(EXPR start "${length} - 4000")
            string(SUBSTRING "${output}" ${start} -1 output)
        endif()
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${output}\nFailed (${result}) in ${folder}: ${command}\n"
            "Its whole output: ${log}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(source ${WORK}/gcc)
set(build ${WORK}/build)
file(MAKE_DIRECTORY ${source} ${build})

# Only what libstdc++'s configure and build read: libstdc++ itself,
# libgcc (the threads and unwinder headers), libiberty (the demangler),
# the common headers and autoconf macros, GCC's version and the top-level
# helper scripts.
set(members libstdc++-v3 libgcc libiberty include config
    gcc/BASE-VER gcc/DATESTAMP gcc/DEV-PHASE
    config.guess config.sub config-ml.in config.rpath install-sh missing mkinstalldirs
    move-if-change ltmain.sh libtool-ldflags depcomp compile symlink-tree ar-lib test-driver ylwrap)
list(TRANSFORM members PREPEND "*/")
run(${WORK}/unpack.log ${WORK} tar -xf ${TARBALL} -C ${source} --strip-components=1
    --no-same-owner --wildcards --no-wildcards-match-slash ${members})

# configure's probes are compiled and linked without optimisation, which
# would only slow its links; make compiles the library with CXXFLAGS.
# configure refuses Emscripten's own triplet; HOST is one it knows whose C
# library (musl) is Emscripten's. Left out is what the program never
# uses and every page would load: the wide-character streams and facets
# (wchar_t), which std::locale::classic() would otherwise install, and
# the demangler that reports an uncaught exception by its type's name
# (verbose). The char streams' code is the same either way; without them
# the program is 79 KB gzipped instead of 126.
# Its probes' links go to wasm-ld with what the compiler wrappers learn,
# in WORK/links, of the driver's links (web/libstdc++/compiler.in): they
# take a tenth of the time.
file(MAKE_DIRECTORY ${WORK}/links)
run(${WORK}/configure.log ${build}
    ${CMAKE_COMMAND} -E env CXX=${CXX} CC=${CC} AR=${AR} RANLIB=${RANLIB} CXXFLAGS=-O0 CFLAGS=-O0 LC_ALL=C
        KYSELY_PROBE_LINKS=${WORK}/links
    ${source}/libstdc++-v3/configure
        --build=x86_64-pc-linux-gnu --host=${HOST}
        --disable-shared --enable-static --disable-multilib --disable-nls
        --disable-libstdcxx-threads --enable-clocale=generic --disable-libstdcxx-pch
        --disable-libstdcxx-filesystem-ts --disable-libstdcxx-backtrace
        --enable-wchar_t=no --disable-libstdcxx-verbose)
# The dual ABI's ios_base::failure is made by GCC from assembly that only
# GNU as reads (-gno-as-loc-support): here it is compiled from its C++, as
# every other file is. That matters only where the failure is caught
# across the two ABIs, which nothing here does.
set(makefile ${build}/src/c++11/Makefile)
file(READ ${makefile} rules)
set(gnu_as_rule "cxx11-ios_failure.lo: cxx11-ios_failure-lt.s\n\t$(LTCXXCOMPILE) -g0 -c $< -o $@")
string(FIND "${rules}" "${gnu_as_rule}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "No rule for cxx11-ios_failure.lo from assembly in ${makefile}")
endif()
string(REPLACE "${gnu_as_rule}"
    "cxx11-ios_failure.lo: cxx11-ios_failure.cc\n\t$(LTCXXCOMPILE) -c $< -o $@" rules "${rules}")
file(WRITE ${makefile} "${rules}")

# GCC 13 on define the assertions' failure function with [[__noreturn__]],
# after c++config.h has declared it with __attribute__((__noreturn__)),
# which GCC takes for the same and clang refuses (the C++ attribute must
# be on the first declaration): here the definition says it as the
# declaration does. GCC 12 has no such file.
set(assert_fail ${source}/libstdc++-v3/src/c++11/assert_fail.cc)
if(EXISTS ${assert_fail})
    file(READ ${assert_fail} text)
    string(REPLACE "[[__noreturn__]]" "_GLIBCXX_NORETURN" text "${text}")
    file(WRITE ${assert_fail} "${text}")
endif()

# The whole library: with configure's probes behind it, its few hundred
# files compile in well under a minute on a few cores.
# The build folder's name stays out of the objects.
# As make in include, libsupc++ and src builds it, but after the headers,
# the objects of libsupc++, of src's folders (its Makefile's SUBDIRS) and
# of src itself are made at once, by one make and its jobs: make in each
# folder after the other would wait for each folder's slowest file. make
# in src then links them into the library.
file(WRITE ${build}/kysely-objects.mk [[
# The objects of libsupc++, src's folders and src, at once.
objects: libsupc++ src-folders src-objects
libsupc++:
	+$(MAKE) -C libsupc++ all
src-folders src-objects:
	+$(MAKE) -C src -f Makefile -f ../kysely-src.mk $@
.PHONY: objects libsupc++ src-folders src-objects
]])
# experimental's library, no part of libstdc++.a, links the other
# folders' (GCC 14's, c++23's): make in src builds it after them.
file(WRITE ${build}/kysely-src.mk [[
# Read after src's Makefile, whose SUBDIRS and objects it names.
src-folders: $(filter-out folder-experimental,$(SUBDIRS:%=folder-%))
folder-%:
	+$(MAKE) -C $* all
src-objects: $(libstdc___la_OBJECTS)
.PHONY: src-folders src-objects
]])
set(flags "${CXXFLAGS} -ffile-prefix-map=${WORK}/=")
foreach(step "include;all" ".;-f;kysely-objects.mk;objects" "src;all")
    list(POP_FRONT step folder)
    run(${WORK}/make.log ${build}/${folder}
        make -j${JOBS} "CXXFLAGS=${flags}" "CFLAGS=${flags}" ${step})
endforeach()

# The library as g++ installs it, into a folder beside the build: libtool's
# archive, libsupc++'s objects in it, its members in the Makefiles' order,
# with no times, owners or modes (llvm-ar's own); the headers, as
# libstdc++'s and libsupc++'s make install them, with a prefix of no
# folder's, so that nothing in them names this one.
set(built ${WORK}/built)
file(MAKE_DIRECTORY ${built}/lib)
file(COPY_FILE ${build}/src/.libs/libstdc++.a ${built}/lib/libstdc++.a)
foreach(folder include libsupc++)
    run(${WORK}/install.log ${build}/${folder}
        make DESTDIR=${built} gxx_include_dir=/include install-data)
endforeach()

# The cache entry: written beside its place under a name of its own, then
# given its name at once, so that an entry is whole or not there, whatever
# stops a build; of two builds at once, the first to finish makes it.
if(ENTRY)
    get_filename_component(cache_folder ${ENTRY} DIRECTORY)
    file(MAKE_DIRECTORY ${cache_folder})
    string(RANDOM LENGTH 8 suffix)
    set(part ${ENTRY}.part-${suffix})
    execute_process(COMMAND cp -R ${built} ${part} RESULT_VARIABLE result)
    if(result EQUAL 0)
        # rename(2), which keeps an entry that is there: a folder that
        # is not empty is never replaced.
        file(RENAME ${part} ${ENTRY} RESULT renamed)
    endif()
    file(REMOVE_RECURSE ${part})
    if(IS_DIRECTORY ${ENTRY})
        message(STATUS "libstdc++ built and kept in the cache: ${ENTRY}")
    else()
        message(WARNING "libstdc++ could not be kept in the cache (${ENTRY}): "
            "the next build folder builds it again")
    endif()
endif()
take(${built})
