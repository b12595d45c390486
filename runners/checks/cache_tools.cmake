# What the guest cache's cases share (runners/check_cache.cmake): the
# case's own cache and session, the runner in them, and the copy of the
# prepared guest.

set(work ${CMAKE_CURRENT_BINARY_DIR}/cache-${CASE})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
# The runner's start program, its script and its settings, with the cache and
# session of this case; `settings_without` holds the settings but the cache, with
# the session of this case.
list(POP_FRONT RUNNER start script)
set(settings_without)
foreach(setting IN LISTS RUNNER)
    if(setting MATCHES "^cache=(.*)")
        set(shared_cache ${CMAKE_MATCH_1})
    elseif(setting MATCHES "^session=")
        list(APPEND settings_without session=${work}/session/guest)
    else()
        list(APPEND settings_without "${setting}")
    endif()
endforeach()
set(runner ${start} ${script} ${settings_without} cache=${work}/cache)

# Runs the runner's COMMAND ARGS... with `prefix` before it (a command
# that runs it in a mount namespace of its own), into <out>_status,
# <out>_output and <out>_errors.
function(runner out)
    execute_process(COMMAND ${prefix} ${runner} ${ARGN} RESULT_VARIABLE status
        OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(${out}_status "${status}" PARENT_SCOPE)
    set(${out}_output "${output}" PARENT_SCOPE)
    set(${out}_errors "${errors}" PARENT_SCOPE)
endfunction()

# Fails unless the runner's `what` ended with `status` and its errors
# match `errors_match` (empty: no errors at all).
function(expect_runner what status errors_match)
    if(NOT "${${what}_status}" STREQUAL "${status}")
        message(FATAL_ERROR "${CASE}: ${what}: exit status ${${what}_status}, not ${status}\n"
            "errors were:\n${${what}_errors}")
    endif()
    if(errors_match STREQUAL "" AND NOT "${${what}_errors}" STREQUAL "")
        message(FATAL_ERROR "${CASE}: ${what}: errors where none were expected:\n${${what}_errors}")
    elseif(NOT errors_match STREQUAL "" AND NOT "${${what}_errors}" MATCHES "${errors_match}")
        message(FATAL_ERROR "${CASE}: ${what}: errors without '${errors_match}':\n${${what}_errors}")
    endif()
endfunction()

# The folder of this guest in the case's cache, a copy of the prepared one
# from the build's cache in it.
runner(folder cache-folder)
expect_runner(folder 0 "")
string(STRIP "${folder_output}" folder)
string(REPLACE "${work}/cache" "${shared_cache}" prepared "${folder}")
# cp keeps the holes of a Wine root's sparse disk.
function(copy_prepared)
    file(REMOVE_RECURSE ${work}/cache)
    file(MAKE_DIRECTORY ${work}/cache)
    execute_process(COMMAND cp -a ${prepared} ${folder} RESULT_VARIABLE copied)
    if(NOT copied EQUAL 0)
        message(FATAL_ERROR "${CASE}: could not copy ${prepared}")
    endif()
    runner(copied check)
    expect_runner(copied 0 "")
endfunction()
# The folder's name in a regular expression.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" folder_pattern "${folder}")

# Into `prefix`: a shell that mounts with `mount`, in a mount namespace of
# its own which ends with it, and then runs `script`, where "$@" is the
# runner with its settings (lines, not semicolons, which would split the
# CMake list). The tests run as root.
function(in_namespace mount script)
    set(prefix unshare --mount -- sh -c "${mount} && ${script}" sh PARENT_SCOPE)
endfunction()
