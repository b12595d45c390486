# Toolchain for the target that ENVDUMP_TARGET names, a section of
# targets.txt: Debian's cross compiler for its triplet, with libraries,
# headers and packages from the triplet's folder and programs from the
# host, and the runner that starts its programs for the tests. The presets
# set ENVDUMP_TARGET to their own name.
if(NOT ENVDUMP_TARGET)
    message(FATAL_ERROR "ENVDUMP_TARGET is not set: configure with a target's preset, such as --preset linux-arm64")
endif()
# try_compile reads this file again, in a project of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ENVDUMP_TARGET)
include(${CMAKE_CURRENT_LIST_DIR}/runners.cmake)
envdump_target(${ENVDUMP_TARGET})

set(CMAKE_SYSTEM_PROCESSOR ${envdump_target_processor})
if(envdump_target_os STREQUAL "windows")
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
