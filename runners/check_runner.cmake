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
# out. In a Wine guest the wine_ cases run Wine's own cmd.exe, from the
# prefix where the case's environment tells Wine to look for it (its
# WINEPREFIX, else .wine in its HOME, else in root's home folder), with
# Wine's messages off, so that its errors are only the program's.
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
set(output_has)
set(facts)
# cmd.exe in the prefix at `prefix`.
function(wine_cmd out prefix)
    set(${out} ${prefix}/drive_c/windows/system32/cmd.exe PARENT_SCOPE)
endfunction()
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
elseif(CASE STREQUAL "wine_exit_status")
    # The prefix found through HOME.
    set(environment HOME=/tmp/runner-home WINEDEBUG=-all)
    wine_cmd(cmd /tmp/runner-home/.wine)
    set(program ${cmd} /c "exit 3")
    set(status 3)
elseif(CASE STREQUAL "wine_streams")
    set(environment WINEPREFIX=/tmp/runner-prefix WINEDEBUG=-all)
    wine_cmd(cmd /tmp/runner-prefix)
    set(program ${cmd} /c "echo to out&echo to err>&2")
    set(output "to out\r\n")
    set(errors "to err\r\n")
elseif(CASE STREQUAL "wine_working_directory")
    # Neither WINEPREFIX nor HOME: root's own prefix. Wine names this
    # folder on its drive Z:, the guest's whole root.
    set(environment WINEDEBUG=-all)
    wine_cmd(cmd /root/.wine)
    set(program ${cmd} /c cd)
    file(REAL_PATH . here)
    string(REPLACE "/" "\\" here "${here}")
    set(output "Z:${here}\r\n")
elseif(CASE STREQUAL "wine_environment")
    # The entries reach the program's Windows environment, which cmd's set
    # lists among Wine's own, in an order of its own.
    set(environment WINEPREFIX=/tmp/runner-prefix WINEDEBUG=-all ZED=1 ALPHA=2 "QUOTES='\"$`\\")
    wine_cmd(cmd /tmp/runner-prefix)
    set(program ${cmd} /c set)
    set(output_has ZED=1 ALPHA=2 "QUOTES='\"$`\\")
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
# Through files, read as hex: CMake drops the CR of a CR LF from the text
# it reads, and Windows programs write them.
set(out_file ${CMAKE_CURRENT_BINARY_DIR}/runner-${CASE}.out)
set(err_file ${CMAKE_CURRENT_BINARY_DIR}/runner-${CASE}.err)
execute_process(COMMAND ${WITH_ENVIRONMENT} ${count} ${environment} ${RUNNER} ${facts} run ${program}
    RESULT_VARIABLE result OUTPUT_FILE ${out_file} ERROR_FILE ${err_file})
file(READ ${out_file} actual_hex HEX)
file(READ ${err_file} actual_errors_hex HEX)
file(READ ${err_file} actual_errors)
file(REMOVE ${out_file} ${err_file})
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
if(output_has)
    # Each entry a line of its own, ended by CR LF, after a line feed (one
    # put before the first line): looked for in the hex with a space after
    # each byte, where no match can start mid-byte.
    string(REGEX REPLACE "(..)" "\\1 " spaced "0a${actual_hex}")
    foreach(line IN LISTS output_has)
        hex(line_hex "\n${line}\r\n")
        string(REGEX REPLACE "(..)" "\\1 " line_spaced "${line_hex}")
        string(FIND "${spaced}" "${line_spaced}" at)
        if(at EQUAL -1)
            string(APPEND wrong "output (hex) ${actual_hex} without the line '${line}'\n")
        endif()
    endforeach()
elseif(NOT actual_hex STREQUAL output_hex)
    string(APPEND wrong "output (hex) ${actual_hex}, not ${output_hex}\n")
endif()
hex(errors_hex "${errors}")
if(errors_match STREQUAL "" AND NOT actual_errors_hex STREQUAL errors_hex)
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
