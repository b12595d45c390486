# Cross build for Linux on arm64 with Debian's g++-aarch64-linux-gnu. The
# program itself is linked on musl (musl-dev:arm64); the tests are linked
# on the cross glibc, which the emulator's -L (in the preset) points at.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(target_triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${target_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${target_triplet}-g++)

include(${CMAKE_CURRENT_LIST_DIR}/cross-sysroot.cmake)
