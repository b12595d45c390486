# The warnings every C++ command of the project's own turns on: the
# build's (CMakeLists.txt), those of the programs built for this machine
# (runners/CMakeLists.txt), and the guest's exec helper, which kernel-run
# builds (cmake/runners.cmake passes them as its setting warnings=).
set(envdump_warnings -Wall -Wextra -Wpedantic)
