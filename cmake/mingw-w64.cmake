# Shared by the Windows toolchain files, which set target_triplet: Debian's
# mingw-w64 for that target. The -posix compiler variant provides the
# std::thread that GoogleTest uses.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${target_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${target_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${target_triplet}-windres)

include(${CMAKE_CURRENT_LIST_DIR}/cross-sysroot.cmake)
