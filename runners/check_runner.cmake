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

# The output of a program that lists its environment: the case's entries,
# each ended by NUL.
function(expect_environment)
    set(text "")
    foreach(entry IN LISTS environment)
        hex(entry_hex "${entry}")
        string(APPEND text "${entry_hex}00")
    endforeach()
    set(output_hex "${text}" PARENT_SCOPE)
endfunction()
# The session folder that the runner's facts name.
function(runner_session out)
    foreach(fact IN LISTS RUNNER)
        if(fact MATCHES "^session=(.*)")
            set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
        endif()
    endforeach()
endfunction()
# A program that writes the name of its job in the channel into the file
# `file` and then `action`, in lines (semicolons would split the list).
# Its standard error is the job's file err. sync: a Wine guest caches the
# shared folder's files, and the host reads this one at once.
function(job_program out file action)
    set(${out} /bin/sh -c "job=$(dirname \"$(readlink /proc/self/fd/2)\")\nbasename \"$job\" >${file}\nsync\n${action}"
        PARENT_SCOPE)
endfunction()
# The processes of each QEMU whose process number file (kernel-run's
# -pidfile SESSION/qemu.pid) is in `folder` or below it, into `out`.
function(guests_under out folder)
    string(REGEX REPLACE "([][.*^$+?(){}|\\])" "\\\\\\1" pattern "-pidfile ${folder}/")
    execute_process(COMMAND pgrep -f -- "${pattern}" OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" " " found "${found}")
    set(${out} "${found}" PARENT_SCOPE)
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
set(absent)
set(within_seconds)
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
    expect_environment()
elseif(CASE STREQUAL "panic")
    # A kernel panic ends the guest at once (panic=-1), and the runner says
    # so with the console log, long before the program's time-out. In a
    # guest of its own, booted afresh, since it does not survive.
    set(facts session=${CMAKE_CURRENT_BINARY_DIR}/guest-panic timeout=60)
    set(boot_first TRUE)
    set(program /bin/sh -c "echo c >/proc/sysrq-trigger")
    set(status 125)
    set(errors_match "console log.*Kernel panic.*the guest stopped while it ran /bin/sh")
    set(within_seconds 60)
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
elseif(CASE MATCHES "^(shellopts|bash_env|bash_function_cat|bash_function_cp|ld_preload|empty_path)$")
    # Entries that bash or the dynamic loader would act on, had either read
    # the environment the runner is started with: the program must get
    # them as any others, and the runner do as always, with nothing on
    # standard error.
    set(bash_env_file ${CMAKE_CURRENT_BINARY_DIR}/runner-bash-env)
    set(bash_env_ran ${CMAKE_CURRENT_BINARY_DIR}/runner-bash-env-ran)
    file(REMOVE ${bash_env_ran})
    file(WRITE ${bash_env_file} ": >${bash_env_ran}\n")
    set(absent ${bash_env_ran})
    set(shellopts "SHELLOPTS=braceexpand:hashall:interactive-comments:xtrace")
    set(bash_env "BASH_ENV=${bash_env_file}")
    set(bash_function_cat "BASH_FUNC_cat%%=() {  return 1\n}")
    set(bash_function_cp "BASH_FUNC_cp%%=() {  sleep 1000\n}")
    set(ld_preload LD_PRELOAD=/nonexistent)
    set(empty_path PATH=)
    set(environment BEFORE=1 "${${CASE}}" AFTER=2)
    set(program /bin/cat /proc/self/environ)
    expect_environment()
elseif(CASE STREQUAL "empty_entry")
    set(environment BEFORE=1 "" AFTER=2 "")
    set(program /bin/cat /proc/self/environ)
    expect_environment()
elseif(CASE STREQUAL "empty_argument")
    set(program /bin/sh -c "printf '[%s]' \"$@\"" sh "" a "" "")
    set(output "[][a][][]")
elseif(CASE MATCHES "^(long_entry|large_environment|many_entries)$")
    # The kernel takes a string of at most 32 pages of 4 KiB, its NUL
    # included (MAX_ARG_STRLEN), and all of them together up to a quarter
    # of the stack's limit of 8 MiB.
    if(CASE STREQUAL "long_entry")
        string(REPEAT x 131066 value)
        set(environment BEFORE=1 "LONG=${value}" AFTER=2)
    elseif(CASE STREQUAL "large_environment")
        string(REPEAT y 110000 value)
        foreach(i RANGE 9)
            list(APPEND environment "LARGE${i}=${value}")
        endforeach()
    else()
        foreach(i RANGE 1 10000)
            list(APPEND environment "E${i}=${i}")
        endforeach()
    endif()
    set(program /bin/cat /proc/self/environ)
    expect_environment()
elseif(CASE MATCHES "^exec_(failure|killed)$")
    # The guest's own code fails for a job: its exec helper cannot write
    # the job's status, since the program made a folder of it, or is
    # killed by the program. That comes back at once, why with it, and
    # the job leaves the channel.
    set(job_file ${CMAKE_CURRENT_BINARY_DIR}/runner-${CASE}.job)
    file(REMOVE ${job_file})
    if(CASE STREQUAL "exec_failure")
        job_program(program ${job_file} "mkdir \"$job/status\"")
        set(errors_match "^kernel-run: the guest failed to run /bin/sh: exec: open /channel/jobs/[^/]+/status: Is a directory\n$")
    else()
        job_program(program ${job_file} "kill -KILL $PPID")
        set(errors_match "^kernel-run: the guest failed to run /bin/sh: serve: /exec ended with 137 and recorded nothing\n$")
    endif()
    set(facts timeout=60)
    set(status 125)
    set(within_seconds 60)
elseif(CASE STREQUAL "jobs_at_most")
    # Twice JOBS programs at once, each of which counts for 3 s how many of
    # them are running: never more than JOBS. Each writes its count out
    # (sync, as for job_program) before it leaves.
    set(place ${CMAKE_CURRENT_BINARY_DIR}/jobs-at-most)
    file(REMOVE_RECURSE ${place})
    file(MAKE_DIRECTORY ${place}/running ${place}/counts)
    # Lines, not semicolons, which would split the CMake list.
    string(CONCAT count_running "touch ${place}/running/$$\nmost=0\nfor i in $(seq 30)\ndo\n"
        "now=$(ls ${place}/running | wc -l)\n[ $now -le $most ] || most=$now\nusleep 100000\ndone\n"
        "echo $most >${place}/counts/$$\nsync\nrm ${place}/running/$$")
    set(commands)
    math(EXPR programs "${JOBS} * 2")
    foreach(i RANGE 1 ${programs})
        list(APPEND commands COMMAND ${RUNNER} run /bin/sh -c "${count_running}")
    endforeach()
    execute_process(${commands} RESULTS_VARIABLE results ERROR_VARIABLE actual_errors)
    string(REPEAT "0;" ${programs} all_passed)
    file(GLOB counts ${place}/counts/*)
    set(most 0)
    foreach(count_file IN LISTS counts)
        file(STRINGS ${count_file} count)
        if(count GREATER most)
            set(most ${count})
        endif()
    endforeach()
    list(LENGTH counts counted)
    if(NOT "${results};" STREQUAL all_passed OR NOT counted EQUAL programs OR most GREATER JOBS)
        message(FATAL_ERROR "${CASE}: ${programs} programs ended with ${results} and ${counted} counted; "
            "at most ${most} ran at once, where the guest runs ${JOBS}\nerrors were:\n${actual_errors}")
    endif()
    return()
elseif(CASE STREQUAL "idle_poweroff")
    # A guest of its own, told to stop after 5 s without a command, powers
    # itself off after its one program, as it says in its channel; waited
    # for up to 120 s.
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-idle)
    set(facts session=${session} idle=5)
    # Booted first, so that no earlier guest of the session is in the way;
    # should it stop before the program is given, the run boots it again.
    execute_process(COMMAND ${RUNNER} ${facts} boot)
    execute_process(COMMAND ${RUNNER} ${facts} run /bin/true RESULT_VARIABLE result)
    foreach(i RANGE 120)
        guests_under(running ${session})
        if(running STREQUAL "")
            break()
        endif()
        execute_process(COMMAND sleep 1)
    endforeach()
    if(NOT running STREQUAL "")
        execute_process(COMMAND ${RUNNER} ${facts} poweroff)
    endif()
    if(NOT result EQUAL 0 OR NOT running STREQUAL "" OR NOT EXISTS ${session}/channel/stopped)
        message(FATAL_ERROR "${CASE}: /bin/true exited ${result}; the guest with an idle limit of 5 s, "
            "120 s later still running as process '${running}', or gone without saying so in "
            "${session}/channel/stopped")
    endif()
    return()
elseif(CASE STREQUAL "no_guest_left")
    # After every other test: no QEMU of a session in the build folder
    # BUILD is left, waited for up to 30 s.
    foreach(i RANGE 30)
        guests_under(left ${BUILD})
        if(left STREQUAL "")
            break()
        endif()
        execute_process(COMMAND sleep 1)
    endforeach()
    if(NOT left STREQUAL "")
        message(FATAL_ERROR "${CASE}: QEMU of a session in ${BUILD} still runs, process ${left}")
    endif()
    return()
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
# Each argument quoted, so that an empty entry or argument is one too.
set(run_command ${RUNNER} ${facts} run)
set(command WITH_ENVIRONMENT count environment run_command program)
set(arguments "")
foreach(list IN LISTS command)
    foreach(argument IN LISTS ${list})
        string(REPLACE "\\" "\\\\" argument "${argument}")
        string(REPLACE "\"" "\\\"" argument "${argument}")
        string(REPLACE "$" "\\$" argument "${argument}")
        string(APPEND arguments " \"${argument}\"")
    endforeach()
endforeach()
cmake_language(EVAL CODE "execute_process(COMMAND ${arguments}
    RESULT_VARIABLE result OUTPUT_FILE \${out_file} ERROR_FILE \${err_file})")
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
    string(LENGTH "${actual_hex}" actual_length)
    string(LENGTH "${output_hex}" output_length)
    if(actual_length GREATER 4000 OR output_length GREATER 4000)
        math(EXPR actual_length "${actual_length} / 2")
        math(EXPR output_length "${output_length} / 2")
        string(APPEND wrong "output of ${actual_length} bytes, not the ${output_length} expected\n")
    else()
        string(APPEND wrong "output (hex) ${actual_hex}, not ${output_hex}\n")
    endif()
endif()
hex(errors_hex "${errors}")
if(errors_match STREQUAL "" AND NOT actual_errors_hex STREQUAL errors_hex)
    string(APPEND wrong "errors '${actual_errors}', not '${errors}'\n")
elseif(NOT errors_match STREQUAL "" AND NOT actual_errors MATCHES "${errors_match}")
    string(APPEND wrong "errors without '${errors_match}'\n")
endif()
math(EXPR seconds "${ended} - ${started}")
if(within_seconds AND seconds GREATER_EQUAL within_seconds)
    string(APPEND wrong "it took ${seconds} s, not less than ${within_seconds} s\n")
endif()
if(DEFINED job_file)
    # The program's job must be gone from the channel.
    if(EXISTS ${job_file})
        file(STRINGS ${job_file} job LIMIT_COUNT 1)
        file(REMOVE ${job_file})
        runner_session(session)
        if(job MATCHES "^[A-Za-z0-9]+$")
            list(APPEND absent ${session}/channel/jobs/${job})
        else()
            string(APPEND wrong "the program named its job '${job}'\n")
        endif()
    else()
        string(APPEND wrong "the program did not write its job's name into ${job_file}\n")
    endif()
endif()
foreach(file IN LISTS absent)
    if(EXISTS ${file})
        string(APPEND wrong "${file} is there\n")
    endif()
endforeach()
if(NOT wrong STREQUAL "")
    message(FATAL_ERROR "${CASE}: ${program}:\n${wrong}errors were:\n${actual_errors}")
endif()
