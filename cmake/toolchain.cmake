# Toolchain for the target that ENVDUMP_TARGET names, a section of
# targets.txt: Debian's cross compiler for its triplet, with libraries,
# headers and packages from the triplet's folder (for a Windows target with
# sysroot_source, Debian's clang with a sysroot built from Debian's
# sources) and programs from the host, and the runner that starts its
# programs for the tests. The presets set ENVDUMP_TARGET to their own name.
if(NOT ENVDUMP_TARGET)
    message(FATAL_ERROR "ENVDUMP_TARGET is not set: configure with a target's preset, such as --preset linux-arm64")
endif()
# try_compile reads this file again, in a project of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ENVDUMP_TARGET)
include(${CMAKE_CURRENT_LIST_DIR}/runners.cmake)
envdump_target(${ENVDUMP_TARGET})

set(CMAKE_SYSTEM_PROCESSOR ${envdump_target_processor})
if(envdump_target_os STREQUAL "windows" AND NOT envdump_target_sysroot_source STREQUAL "")
    # Debian has no mingw-w64 runtime for the triplet: Debian's clang-N with
    # a sysroot that sources/mingw-w64-sysroot builds from the source
    # packages the table names, llvm-toolchain-N's runtimes among them,
    # whose headers are those of clang N's own C++ library.
    set(CMAKE_SYSTEM_NAME Windows)
    if(NOT " ${envdump_target_compiler} " MATCHES " clang-([0-9]+) ")
        message(FATAL_ERROR "targets.txt: [${ENVDUMP_TARGET}]: sysroot_source is built with clang, "
            "but the compiler '${envdump_target_compiler}' names no clang-N package")
    endif()
    set(llvm_version ${CMAKE_MATCH_1})
    if(NOT " ${envdump_target_sysroot_source} " MATCHES " llvm-toolchain-${llvm_version}=")
        message(FATAL_ERROR "targets.txt: [${ENVDUMP_TARGET}]: the compiler is clang-${llvm_version}, "
            "but sysroot_source '${envdump_target_sysroot_source}' has no llvm-toolchain-${llvm_version}")
    endif()
    # Built, or found in the cache, at every configure; try_compile's
    # projects read this file again and are given the folder. The build
    # reaches it through a link in its own folder, which each configure
    # points at the sysroot of the table's sources: so the flags cached at
    # the first configure name a path that stays, and the sysroot's files
    # are named by their place in the build folder, which the compiler
    # maps out of what it writes.
    list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ENVDUMP_SYSROOT)
    if(NOT DEFINED ENVDUMP_SYSROOT)
        string(REPLACE " " ";" sysroot_sources "${envdump_target_sysroot_source}")
        execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../sources/mingw-w64-sysroot ${envdump_target_triplet}
                ${envdump_target_sysroot_crt} ${envdump_target_sysroot_arch} ${ENVDUMP_GUEST_CACHE}/sysroots ${sysroot_sources}
            OUTPUT_VARIABLE sysroot OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
        if(NOT result EQUAL 0 OR NOT IS_DIRECTORY "${sysroot}")
            # CMake stops here before it looks for the build program and the
            # compiler, and then says it found neither.
            message(FATAL_ERROR "sources/mingw-w64-sysroot could not build the ${envdump_target_triplet} sysroot "
                "from ${envdump_target_sysroot_source} (see its messages above). CMake's errors below, of no build "
                "program for \"Unix Makefiles\" and no CMAKE_CXX_COMPILER, follow from this one.")
        endif()
        set(ENVDUMP_SYSROOT ${CMAKE_BINARY_DIR}/sysroot)
        file(CREATE_LINK ${sysroot} ${ENVDUMP_SYSROOT} SYMBOLIC)
    endif()
    set(CMAKE_SYSROOT ${ENVDUMP_SYSROOT})
    set(CMAKE_C_COMPILER clang-${llvm_version})
    set(CMAKE_CXX_COMPILER clang++-${llvm_version})
    set(CMAKE_C_COMPILER_TARGET ${envdump_target_triplet})
    set(CMAKE_CXX_COMPILER_TARGET ${envdump_target_triplet})
    set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
    # For linking only: clang warns of each as unused when compiling. The
    # GNU runtime that clang's mingw driver asks for by default is not
    # there: compiler-rt's builtins (from the sysroot's resource folder,
    # since clang looks for them in none under --sysroot), libunwind and
    # libc++ instead. -s: without it lld also writes a debug directory
    # (.buildid) whose GUID hashes the whole unstripped image, symbols and
    # all, and llvm-strip at install leaves it in: the package's program would
    # change with any symbol's name. lld by its versioned name, ld.lld-N,
    # which lld-N installs: clang's mingw driver looks for the linker on
    # PATH only, and the unversioned ld.lld is another package's.
    set(CMAKE_EXE_LINKER_FLAGS_INIT
        "-fuse-ld=lld-${llvm_version} -rtlib=compiler-rt -unwindlib=libunwind -resource-dir=${ENVDUMP_SYSROOT}/compiler-rt -s")
    # llvm-windres preprocesses with clang for the target, which finds the
    # headers under the sysroot, and writes the target's machine. It looks
    # for clang beside itself, then for an unversioned clang on PATH: LLVM
    # N's own folder has both, from llvm-N and clang-N.
    set(CMAKE_RC_COMPILER /usr/lib/llvm-${llvm_version}/bin/llvm-windres)
    set(CMAKE_RC_FLAGS_INIT "--target=${envdump_target_triplet} --preprocessor-arg=--sysroot=${ENVDUMP_SYSROOT}")
elseif(envdump_target_os STREQUAL "windows")
    set(CMAKE_SYSTEM_NAME Windows)
    # The -posix variant provides the std::thread that GoogleTest uses.
    set(CMAKE_C_COMPILER ${envdump_target_triplet}-gcc-posix)
    set(CMAKE_CXX_COMPILER ${envdump_target_triplet}-g++-posix)
    set(CMAKE_RC_COMPILER ${envdump_target_triplet}-windres)
else()
    set(CMAKE_SYSTEM_NAME Linux)
    set(CMAKE_LIBRARY_ARCHITECTURE ${envdump_target_multiarch})
    set(CMAKE_C_COMPILER ${envdump_target_triplet}-gcc)
    set(CMAKE_CXX_COMPILER ${envdump_target_triplet}-g++)
endif()

# CMake keeps the compiler of a build folder's first configure, whatever
# this file names later: CMakeLists.txt stops when an edit of the table
# has made them differ.
set(ENVDUMP_TOOLCHAIN_CXX_COMPILER ${CMAKE_CXX_COMPILER})

set(CMAKE_FIND_ROOT_PATH /usr/${envdump_target_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# How ctest starts the target's programs: the build folder is what a guest
# shares, and test/CMakeLists.txt boots and powers off its guest.
envdump_runner(ENVDUMP_RUNNER ${ENVDUMP_TARGET} ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/guest)
if(envdump_target_runner STREQUAL "kernel")
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ENVDUMP_RUNNER} run)
elseif(ENVDUMP_RUNNER)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ENVDUMP_RUNNER})
endif()
