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
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/wine_settings.cmake)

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
# For `sh -c SCRIPT sh SESSION ...`: waits for the session's QEMU to write
# its pid file and puts the number in $qemu, once the process with that
# number is seen to be that QEMU; exits 1 if it is not.
set(qemu_of_session [=[
until [ -s "$1/qemu.pid" ]
do
    sleep 0.05
done
qemu=$(cat "$1/qemu.pid")
grep -qF "$1/qemu.pid" "/proc/$qemu/cmdline" || exit 1
]=])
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
# The value of the runner's fact `name` into `out`: the last one given,
# as the runner takes it.
function(runner_fact out name)
    set(value "")
    foreach(argument IN LISTS RUNNER)
        if(argument MATCHES "^${name}=(.*)$")
            set(value "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(value STREQUAL "")
        message(FATAL_ERROR "${CASE}: the runner has no ${name}= fact")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()
# Runs the command in ARGN (with more after COMMAND, at once), into the
# caller's `results`, `errors` and `tenths`, the tenths of a second it took.
# At most 2 minutes, so that a runner which waits too long fails the case
# rather than the test's time-out.
function(timed)
    string(TIMESTAMP start "%s%f")
    execute_process(COMMAND ${ARGN} RESULTS_VARIABLE results ERROR_VARIABLE errors TIMEOUT 120)
    string(TIMESTAMP end "%s%f")
    math(EXPR tenths "(${end} - ${start}) / 100000")
    set(results "${results}" PARENT_SCOPE)
    set(errors "${errors}" PARENT_SCOPE)
    set(tenths ${tenths} PARENT_SCOPE)
    set(timed_command "${ARGN}" PARENT_SCOPE)
endfunction()
# Appends to `wrong` where the last timed command did not end with
# `expected_results`, with errors matching `errors_match`, after `least` to
# `most` seconds.
function(expect expected_results errors_match least most)
    set(said "")
    if(NOT "${results}" STREQUAL "${expected_results}")
        string(APPEND said "ended with ${results}, not ${expected_results}; ")
    endif()
    if(NOT errors MATCHES "${errors_match}")
        string(APPEND said "errors without '${errors_match}'; ")
    endif()
    math(EXPR least_tenths "${least} * 10")
    math(EXPR most_tenths "${most} * 10")
    if(tenths LESS least_tenths OR tenths GREATER most_tenths)
        string(APPEND said "took ${tenths} tenths of a second, not ${least} to ${most} s; ")
    endif()
    if(NOT said STREQUAL "")
        set(wrong "${wrong}${timed_command}: ${said}errors were:\n${errors}\n" PARENT_SCOPE)
    endif()
endfunction()
# A shell that writes its process id to the file $1, then becomes the
# command in the rest of its arguments: a runner whose number a case knows.
set(as_runner [=[
echo $$ >"$1"
shift
exec "$@"
]=])
set(wrong "")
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
    # Lines, not semicolons, which would split the CMake list. Up to 60 s
    # of the guest's uptime.
    set(wait_for_all [=[
touch "$1/$$"
read -r uptime _ </proc/uptime
until=$((${uptime%.*} + 60))
while [ "$(ls "$1" | wc -l)" -lt "$2" ]
do
    read -r uptime _ </proc/uptime
    [ "${uptime%.*}" -lt "$until" ] || exit 1
    usleep 100000
done
]=])
    set(commands)
    foreach(i RANGE 1 ${JOBS})
        list(APPEND commands COMMAND ${RUNNER} run /bin/sh -c "${wait_for_all}" sh ${started} ${JOBS})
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
    set(environment HOME=/tmp/runner-home ${envdump_wine_settings})
    wine_cmd(cmd /tmp/runner-home/.wine)
    set(program ${cmd} /c "exit 3")
    set(status 3)
elseif(CASE STREQUAL "wine_streams")
    set(environment WINEPREFIX=/tmp/runner-prefix ${envdump_wine_settings})
    wine_cmd(cmd /tmp/runner-prefix)
    set(program ${cmd} /c "echo to out&echo to err>&2")
    set(output "to out\r\n")
    set(errors "to err\r\n")
elseif(CASE STREQUAL "wine_working_directory")
    # Neither WINEPREFIX nor HOME: root's own prefix. Wine names this
    # folder on its drive Z:, the guest's whole root.
    set(environment ${envdump_wine_settings})
    wine_cmd(cmd /root/.wine)
    set(program ${cmd} /c cd)
    file(REAL_PATH . here)
    string(REPLACE "/" "\\" here "${here}")
    set(output "Z:${here}\r\n")
elseif(CASE STREQUAL "wine_environment")
    # The entries reach the program's Windows environment, which cmd's set
    # lists among Wine's own, in an order of its own.
    set(environment WINEPREFIX=/tmp/runner-prefix ${envdump_wine_settings} ZED=1 ALPHA=2 "QUOTES='\"$`\\")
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
elseif(CASE STREQUAL "limits")
    # The runner's limits against the time-outs that ctest gives the tests,
    # as the build wrote them into ctest's own files: the program's time-out
    # and the stall margin fit in the runner's limit for one command, which
    # ends, with its message, 30 s or more before ctest would kill the test.
    foreach(name IN ITEMS timeout stall limit)
        runner_fact(${name} ${name})
    endforeach()
    math(EXPR inside "${timeout} + ${stall}")
    if(NOT inside LESS limit)
        string(APPEND wrong "timeout=${timeout} and stall=${stall} do not fit in limit=${limit}\n")
    endif()
    file(GLOB_RECURSE ctest_files ${BUILD_DIR}/CTestTestfile.cmake ${BUILD_DIR}/*_tests.cmake)
    set(timeouts)
    foreach(ctest_file IN LISTS ctest_files)
        file(READ ${ctest_file} text)
        string(REGEX MATCHALL "TIMEOUT \"?[0-9]+" found "${text}")
        foreach(property IN LISTS found)
            string(REGEX REPLACE "[^0-9]" "" seconds "${property}")
            list(APPEND timeouts ${seconds})
            math(EXPR room "${seconds} - ${limit}")
            if(room LESS 30)
                string(APPEND wrong "a test in ${ctest_file} has a TIMEOUT of ${seconds} s, "
                    "not 30 s more than the runner's limit=${limit}\n")
            endif()
        endforeach()
    endforeach()
    if(NOT timeouts)
        string(APPEND wrong "no TIMEOUT in ${ctest_files}\n")
    endif()
    if(NOT wrong STREQUAL "")
        message(FATAL_ERROR "${CASE}:\n${wrong}")
    endif()
    return()
elseif(CASE STREQUAL "stale_pid")
    # A session whose QEMU has ended, its process id passed on to a process
    # that has all that a check of the number could look at: a command line
    # with QEMU's name and the session's pid file in it. Neither poweroff
    # nor run may signal it; run fails, since that guest is gone.
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-stale-pid)
    file(REMOVE_RECURSE ${session})
    file(WRITE ${session}/channel/ready "ready\n")
    file(TOUCH ${session}/qemu.lock)
    runner_fact(qemu qemu)
    # The process is a child of the case's shell, so that its number is its
    # own until that shell has waited for it, and leads a process group of
    # its own, which the shell ends.
    set(script [=[
session=$1 qemu=$2
shift 2
setsid bash -c 'sleep 120; true' "$qemu" -pidfile "$session/qemu.pid" >/dev/null 2>&1 &
echo $! >"$session/qemu.pid"
"$@" session="$session" poweroff
echo "poweroff $?"
"$@" session="$session" run /bin/true
echo "run $?"
if kill -0 $!; then
    echo "it still runs"
    kill -- -$!
fi
]=])
    execute_process(COMMAND sh -c "${script}" sh ${session} ${qemu} ${RUNNER}
        OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
    if(NOT output STREQUAL "poweroff 0\nrun 125\nit still runs\n" OR NOT errors MATCHES "the guest is gone")
        message(FATAL_ERROR "${CASE}: wrote '${output}', not 'poweroff 0', 'run 125' and 'it still runs'"
            "\nerrors were:\n${errors}")
    endif()
    return()
elseif(CASE STREQUAL "boot_stops")
    # A guest whose QEMU ends before it takes commands (killed here as soon
    # as it has written its pid file, long before its kernel has booted):
    # boot says so at once rather than at its limit, and so does every
    # later command until the next boot.
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-boot-stops)
    file(REMOVE_RECURSE ${session})
    set(script "${qemu_of_session}kill -KILL \"$qemu\"\n")
    timed(${RUNNER} session=${session} limit=600 boot COMMAND sh -c "${script}" sh ${session})
    expect("125;0" "the guest stopped before it took commands" 0 60)
    timed(${RUNNER} session=${session} run /bin/true)
    expect(125 "failed before: the guest stopped before it took commands" 0 30)
    if(NOT wrong STREQUAL "")
        message(FATAL_ERROR "${CASE}:\n${wrong}")
    endif()
    return()
elseif(CASE STREQUAL "boot_limit")
    # A guest that takes no commands while its QEMU runs (stopped here with
    # SIGSTOP until after the limit): boot gives up at its limit of elapsed
    # time, also when it is held up itself (stopped here for longer than
    # the whole limit), where a boot that counted the turns of its loop
    # would go on for most of its limit once let go; and every later
    # command fails at once. The limit is long beside what load adds to
    # the rest of a boot, so that only a boot that counts turns ends late.
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-boot-limit)
    file(REMOVE_RECURSE ${session})
    set(runner_pid ${CMAKE_CURRENT_BINARY_DIR}/boot-limit-runner.pid)
    file(REMOVE ${runner_pid})
    # The runner's number is written before it starts.
    set(hold_up "${qemu_of_session}")
    string(APPEND hold_up [=[
kill -STOP "$qemu"
sleep 1
kill -STOP "$(cat "$2")"
sleep 70
kill -CONT "$(cat "$2")"
sleep 1
kill -CONT "$qemu"
]=])
    timed(sh -c "${as_runner}" sh ${runner_pid} ${RUNNER} session=${session} limit=60 boot
        COMMAND sh -c "${hold_up}" sh ${session} ${runner_pid})
    expect("125;0" "console log.*the guest took no commands within [0-9]+ s, this command's limit" 60 100)
    timed(${RUNNER} session=${session} run /bin/true)
    expect(125 "failed before: the guest took no commands" 0 30)
    if(NOT wrong STREQUAL "")
        message(FATAL_ERROR "${CASE}:\n${wrong}")
    endif()
    return()
elseif(CASE STREQUAL "boot_again")
    # A guest that takes no commands in time: the first boot's QEMU starts
    # with its processors stopped (QEMU's -S), through a stand-in for QEMU
    # that the case gives the runner. The runner keeps that console log in
    # the session's log and boots again, and that guest takes commands.
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-boot-again)
    file(REMOVE_RECURSE ${session})
    file(REMOVE ${session}.log)
    runner_fact(qemu qemu)
    set(stand_in ${CMAKE_CURRENT_BINARY_DIR}/boot-again-qemu)
    file(REMOVE ${stand_in}.started)
    file(WRITE ${stand_in} "#!/bin/sh
if [ ! -e \"$0.started\" ]
then
    : >\"$0.started\"
    exec ${qemu} -S \"$@\"
fi
exec ${qemu} \"$@\"
")
    file(CHMOD ${stand_in} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(in_session ${RUNNER} session=${session} qemu=${stand_in} again=3)
    timed(${in_session} boot)
    expect(0 "" 3 60)
    file(READ ${session}.log log)
    if(NOT log MATCHES "the guest took no commands within 3 s; its console log:")
        string(APPEND wrong "the session's log has no boot that was tried again:\n${log}\n")
    endif()
    timed(${in_session} run /bin/true)
    expect(0 "" 0 30)
    execute_process(COMMAND ${in_session} poweroff)
    if(NOT wrong STREQUAL "")
        message(FATAL_ERROR "${CASE}:\n${wrong}")
    endif()
    return()
elseif(CASE STREQUAL "stall")
    # A guest that stops answering while its QEMU runs (stopped here with
    # SIGSTOP). The runner gives up on a command at its limit, and on the
    # guest once it has not answered for `stall` seconds after the
    # program's time-out, in elapsed time: also when the runner itself is
    # held up, as load holds a process up (stopped here for 8 of its 10 s),
    # where a runner that counted the turns of its loop would wait longer.
    # Every later command then fails at once.
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-stall)
    execute_process(COMMAND ${RUNNER} session=${session} boot RESULT_VARIABLE booted)
    if(NOT booted EQUAL 0)
        message(FATAL_ERROR "${CASE}: the guest of its own did not boot")
    endif()
    set(in_session ${RUNNER} session=${session})
    timed(${in_session} timeout=600 stall=60 limit=5 run /bin/sleep 1000)
    expect(125 "console log.*/bin/sleep had not ended after .* when this command's limit of 5 s ended" 5 20)
    file(READ ${session}/qemu.pid pid)
    string(STRIP "${pid}" pid)
    # The number is QEMU's own, which holds the session's lock until it ends.
    execute_process(COMMAND grep -qF ${session}/qemu.pid /proc/${pid}/cmdline RESULT_VARIABLE not_qemu)
    if(NOT not_qemu EQUAL 0)
        message(FATAL_ERROR "${CASE}: process ${pid} is not the guest's QEMU")
    endif()
    execute_process(COMMAND kill -STOP ${pid})
    set(runner_pid ${CMAKE_CURRENT_BINARY_DIR}/stall-runner.pid)
    file(REMOVE ${runner_pid})
    set(hold_up [=[
until [ -s "$1" ]
do
    sleep 0.05
done
sleep 1
kill -STOP "$(cat "$1")"
sleep 8
kill -CONT "$(cat "$1")"
]=])
    timed(sh -c "${as_runner}" sh ${runner_pid} ${in_session} timeout=2 stall=8 run /bin/true
        COMMAND sh -c "${hold_up}" sh ${runner_pid})
    expect("125;0" "console log.*did not say how /bin/true ended within 8 s after its time-out of 2 s: it stalled"
        10 16)
    timed(${in_session} run /bin/true)
    expect(125 "failed before: .*it stalled" 0 10)
    execute_process(COMMAND kill -CONT ${pid})
    timed(${in_session} poweroff)
    expect(0 "" 0 60)
    if(NOT wrong STREQUAL "")
        message(FATAL_ERROR "${CASE}:\n${wrong}")
    endif()
    return()
elseif(CASE STREQUAL "other_run")
    # Two runs of one session, as two ctest runs of one build folder would
    # be: the first boots its guest and, while it still runs, the second's
    # boot, run and poweroff fail at once, each with a message that names
    # the first; the first's guest still takes its commands.
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-other-run)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/other-run)
    file(REMOVE_RECURSE ${folder})
    file(MAKE_DIRECTORY ${folder})
    set(first [=[
folder=$1
shift
echo $$ >"$folder/first"
"$@" boot </dev/null
echo $? >"$folder/booted"
until [ -e "$folder/done" ]; do sleep 0.1; done
"$@" run /bin/echo still there </dev/null
status=$?
"$@" poweroff </dev/null
exit $status
]=])
    set(second [=[
folder=$1
shift
until [ -e "$folder/booted" ]; do sleep 0.1; done
"$@" boot 2>"$folder/boot"
echo $? >>"$folder/boot"
"$@" run /bin/true 2>"$folder/run"
echo $? >>"$folder/run"
"$@" poweroff 2>"$folder/poweroff"
echo $? >>"$folder/poweroff"
: >"$folder/done"
]=])
    execute_process(COMMAND sh -c "${second}" sh ${folder} ${RUNNER} session=${session}
        COMMAND sh -c "${first}" sh ${folder} ${RUNNER} session=${session}
        RESULTS_VARIABLE results OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 300)
    set(wrong "")
    if(NOT results STREQUAL "0;0" OR NOT output STREQUAL "still there\n")
        string(APPEND wrong "the second and the first ended with ${results}, the first's guest wrote '${output}', "
            "not 0, 0 and 'still there'\n")
    endif()
    file(READ ${folder}/first first_pid)
    string(STRIP "${first_pid}" first_pid)
    foreach(command IN ITEMS boot run poweroff)
        file(READ ${folder}/${command} said)
        if(NOT said MATCHES "another run's: process ${first_pid} .*still runs.*\n125\n$")
            string(APPEND wrong "the second's ${command} said '${said}', not that process ${first_pid} "
                "still runs, and 125\n")
        endif()
    endforeach()
    if(NOT wrong STREQUAL "")
        message(FATAL_ERROR "${CASE}:\n${wrong}errors were:\n${errors}")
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
if(CASE STREQUAL "panic")
    # The next command fails too, at once: a guest that died during an
    # earlier command is not silently booted again.
    timed(${RUNNER} ${facts} run /bin/true)
    expect(125 "console log.*the guest is gone" 0 30)
endif()
if(boot_first)
    execute_process(COMMAND ${RUNNER} ${facts} poweroff)
endif()
if(NOT DEFINED output_hex)
    hex(output_hex "${output}")
endif()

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
