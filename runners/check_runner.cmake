# Checks a runner as a program, one case a test (runners/CMakeLists.txt):
# what it gives back must be what the program in the guest did, or a
# clear failure with the guest's console log.
#
#   cmake -DRUNNER=<runner and its facts> -DWITH_ENVIRONMENT=<host tool>
#         -DCPUS=<the guest's processors> -DJOBS=<programs it runs at once>
#         -DCASE=<name> -P runners/check_runner.cmake
#
# Each case runs a program of the guest's own (its busybox) with an exact
# environment, and states the exit status, output and errors it must see.
# CPUS and JOBS are the target's facts, which the guest itself must bear
# out.
cmake_policy(VERSION 3.25)

# The bytes of `text` as hex, two digits a byte.
function(hex out text)
    string(HEX "${text}" digits)
    set(${out} "${digits}" PARENT_SCOPE)
endfunction()

string(ASCII 233 255 high)
set(environment)
set(program)
set(status 0)
set(output "")
set(errors "")
set(errors_match "")
set(facts)
if(CASE STREQUAL "exit_status")
    set(program /bin/sh -c "exit 3")
    set(status 3)
elseif(CASE STREQUAL "streams")
    # Lines, not semicolons, which would split the CMake list.
    set(program /bin/sh -c "printf 'to out'\nprintf 'to err' >&2\nprintf ' and more'")
    set(output "to out and more")
    set(errors "to err")
elseif(CASE STREQUAL "signal")
    set(program /bin/sh -c "kill -TERM $$")
    set(status 143)
    set(errors_match "ended by signal 15")
elseif(CASE STREQUAL "working_directory")
    set(program /bin/pwd)
    file(REAL_PATH . here)
    set(output "${here}\n")
elseif(CASE STREQUAL "no_program")
    set(program /no/such/program)
    set(status 127)
    set(errors_match "execve /no/such/program")
elseif(CASE STREQUAL "environment")
    # Order, a duplicate name, an entry without '=', names beginning with
    # '=', the shell's quoting characters, a line feed and bytes above 0x7F.
    set(environment ZED=1 ALPHA=2 ZED=3 JUSTANAME "=C:=C:\\work" "="
        "QUOTES='\"$`\\" "LINES=one\ntwo" "HIGH=${high}")
    set(program /bin/cat /proc/self/environ)
    set(output_hex "")
    foreach(entry IN LISTS environment)
        hex(entry_hex "${entry}")
        string(APPEND output_hex "${entry_hex}00")
    endforeach()
elseif(CASE STREQUAL "panic")
    # A kernel panic ends the guest at once (panic=-1), and the runner says
    # so with the console log, long before the program's time-out. In a
    # guest of its own, booted afresh, since it does not survive.
    set(facts session=${CMAKE_CURRENT_BINARY_DIR}/guest-panic timeout=60)
    set(boot_first TRUE)
    set(program /bin/sh -c "echo c >/proc/sysrq-trigger")
    set(status 125)
    set(errors_match "console log.*Kernel panic.*the guest stopped while it ran /bin/sh")
elseif(CASE STREQUAL "processors")
    set(program /bin/nproc)
    set(output "${CPUS}\n")
elseif(CASE STREQUAL "jobs_at_once")
    # JOBS programs at once, each of which ends well only once all of them
    # have started, so that a guest which runs fewer at once fails them.
    set(started ${CMAKE_CURRENT_BINARY_DIR}/jobs-at-once)
    file(REMOVE_RECURSE ${started})
    file(MAKE_DIRECTORY ${started})
    # Lines, not semicolons, which would split the CMake list.
    set(wait_for_all "touch ${started}/$$\nfor i in $(seq 600)\ndo\n"
        "[ $(ls ${started} | wc -l) -lt ${JOBS} ] || exit 0\nusleep 100000\ndone\nexit 1")
    string(CONCAT wait_for_all ${wait_for_all})
    set(commands)
    foreach(i RANGE 1 ${JOBS})
        list(APPEND commands COMMAND ${RUNNER} run /bin/sh -c "${wait_for_all}")
    endforeach()
    execute_process(${commands} RESULTS_VARIABLE results ERROR_VARIABLE actual_errors)
    string(REPEAT "0;" ${JOBS} all_passed)
    if(NOT "${results};" STREQUAL all_passed)
        message(FATAL_ERROR "${CASE}: ${JOBS} programs at once ended with ${results}, not all 0 "
            "(each waits up to 60 s for the others to start)\nerrors were:\n${actual_errors}")
    endif()
    return()
elseif(CASE STREQUAL "timeout")
    set(facts timeout=3)
    set(program /bin/sleep 1000)
    set(status 125)
    set(errors_match "console log.*ran longer than 3 s and was ended")
else()
    message(FATAL_ERROR "no runner case '${CASE}'")
endif()

list(LENGTH environment count)
if(boot_first)
    execute_process(COMMAND ${RUNNER} ${facts} boot RESULT_VARIABLE booted)
    if(NOT booted EQUAL 0)
        message(FATAL_ERROR "${CASE}: the guest of its own did not boot")
    endif()
endif()
string(TIMESTAMP started "%s")
execute_process(COMMAND ${WITH_ENVIRONMENT} ${count} ${environment} ${RUNNER} ${facts} run ${program}
    RESULT_VARIABLE result OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/runner-${CASE}.out
    ERROR_VARIABLE actual_errors)
file(READ ${CMAKE_CURRENT_BINARY_DIR}/runner-${CASE}.out actual_hex HEX)
file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/runner-${CASE}.out)
string(TIMESTAMP ended "%s")
if(boot_first)
    execute_process(COMMAND ${RUNNER} ${facts} poweroff)
endif()
if(NOT DEFINED output_hex)
    hex(output_hex "${output}")
endif()

set(wrong "")
if(NOT result STREQUAL status)
    string(APPEND wrong "exit status ${result}, not ${status}\n")
endif()
if(NOT actual_hex STREQUAL output_hex)
    string(APPEND wrong "output (hex) ${actual_hex}, not ${output_hex}\n")
endif()
if(errors_match STREQUAL "" AND NOT actual_errors STREQUAL errors)
    string(APPEND wrong "errors '${actual_errors}', not '${errors}'\n")
elseif(NOT errors_match STREQUAL "" AND NOT actual_errors MATCHES "${errors_match}")
    string(APPEND wrong "errors without '${errors_match}'\n")
endif()
math(EXPR seconds "${ended} - ${started}")
if(CASE STREQUAL "panic" AND seconds GREATER_EQUAL 60)
    string(APPEND wrong "it took ${seconds} s, as long as the program's time-out\n")
endif()
if(NOT wrong STREQUAL "")
    message(FATAL_ERROR "${CASE}: ${program}:\n${wrong}errors were:\n${actual_errors}")
endif()
