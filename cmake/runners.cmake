# How a target's programs are started where its tests run, from its row of
# targets.txt: runners/wine-run under Wine, runners/kernel-run under its
# own kernel, nothing natively.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/warnings.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/wine_settings.cmake)

# Where kernel-run keeps the guests it prepares, and cmake/toolchain.cmake
# the sysroots: the cache folder (cmake/cache_folder.cmake) as the
# configuring user has it. A cache variable, so that tests started under
# `env -i` use the same one.
# Scripts that use the runner are given it with -DENVDUMP_GUEST_CACHE=.
include(${CMAKE_CURRENT_LIST_DIR}/cache_folder.cmake)
if(NOT DEFINED ENVDUMP_GUEST_CACHE)
    envdump_cache_folder(envdump_guest_cache_default)
    set(ENVDUMP_GUEST_CACHE "${envdump_guest_cache_default}" CACHE PATH
        "Where runners/kernel-run keeps the kernels and initramfs it prepares, and the sysroots")
endif()

# The program that starts kernel-run (runners/start-runner.cpp), built in
# the build's runners folder; scripts that use the runner are given it
# with -DENVDUMP_START_RUNNER=.
if(NOT DEFINED ENVDUMP_START_RUNNER)
    set(ENVDUMP_START_RUNNER ${CMAKE_BINARY_DIR}/runners/start-runner)
endif()

# Seconds each test may take: ctest's TIMEOUT of every test
# (test/CMakeLists.txt, runners/CMakeLists.txt). kernel-run's limits are
# derived from it, so that they stay inside it whatever it is set to.
set(envdump_test_timeout 900)
# kernel-run gives up on one command a minute sooner, so that its message
# and the guest's console log reach the test's output rather than ctest
# killing it first. In that time the guest may first have to boot (3
# minutes, under load), then the program runs until the guest ends it, and
# the guest has a minute more to say so before the runner takes it to
# have stalled.
math(EXPR envdump_runner_limit "${envdump_test_timeout} - 60")
set(envdump_guest_stall 60)
math(EXPR envdump_guest_timeout "${envdump_runner_limit} - 180 - ${envdump_guest_stall}")

# The runner for the target `name` into `out`: the command that a program's
# path and arguments follow, empty for a native target. A kernel runner's
# guest shares the folder `share` and is kept in the folder `session`; its
# command (run, boot, poweroff, prepare) is left to the caller.
function(envdump_runner out name share session)
    envdump_target(${name})
    set(runners ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../runners)
    if(envdump_target_runner STREQUAL "native")
        set(command "")
    elseif(envdump_target_runner STREQUAL "wine")
        set(command ${runners}/wine-run)
    else()
        set(command ${ENVDUMP_START_RUNNER} ${runners}/kernel-run)
        # Every field of the target's section, as FIELD=VALUE: kernel-run
        # takes those it uses by their names.
        foreach(field IN LISTS envdump_target_fields)
            if(NOT envdump_target_${field} STREQUAL "")
                list(APPEND command "${field}=${envdump_target_${field}}")
            endif()
        endforeach()
        # The guest's exec helper is built with the target's C++ command, as
        # the toolchain names it; a Windows target's guest is Linux, built
        # with a C++ command of its own.
        set(guest_triplet ${envdump_target_triplet})
        if(NOT envdump_target_guest_triplet STREQUAL "")
            set(guest_triplet ${envdump_target_guest_triplet})
        endif()
        string(REPLACE ";" " " warnings "${envdump_warnings}")
        string(REPLACE ";" " " wine_settings "${envdump_wine_settings}")
        # A guest takes commands within a minute even under load, and one
        # that has not after two never does.
        list(APPEND command cxx=${guest_triplet}-g++ "warnings=${warnings}" "wine_settings=${wine_settings}" cache=${ENVDUMP_GUEST_CACHE} builds=${ENVDUMP_GUEST_CACHE}/builds
            session=${session} share=${share} timeout=${envdump_guest_timeout} stall=${envdump_guest_stall}
            limit=${envdump_runner_limit} again=120 idle=120)
    endif()
    set(${out} "${command}" PARENT_SCOPE)
endfunction()
