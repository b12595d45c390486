# Checks a runner as a program, one case a test (runners/CMakeLists.txt):
# what it gives back must be what the program in the guest did, or a
# clear failure with the guest's console log.
#
#   cmake -DRUNNER=<runner and its FIELD=VALUEs> -DWITH_ENVIRONMENT=<host tool>
#         -DCPUS=<the guest's processors> -DJOBS=<jobs it runs at once>
#         -DBUILD_DIR=<the build folder> -DCASE=<name> -P runners/check_runner.cmake
#
# CPUS and JOBS are the target's fields, which the guest itself must bear
# out. The cases that run one program are rows of a table
# (checks/program_cases.cmake); the others, a function each, are in the
# files beside it.
cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/wine_settings.cmake)
foreach(part IN ITEMS case runner_tools one_program program_cases runner_jobs runner_boot runner_sessions)
    include(${CMAKE_CURRENT_LIST_DIR}/checks/${part}.cmake)
endforeach()
run_case(runner)
