# The runner's cases of sessions: which guest a command reaches, who may
# end it, and that none is left behind, and the runner's limits against
# ctest's time-outs.

# Waits up to `seconds` for no QEMU of a session in `folder` to be left;
# those still there after, into `out`.
function(guests_left out folder seconds)
    foreach(i RANGE ${seconds})
        guests_under(left ${folder})
        if(left STREQUAL "")
            break()
        endif()
        execute_process(COMMAND sleep 1)
    endforeach()
    set(${out} "${left}" PARENT_SCOPE)
endfunction()

# A guest of its own, told to stop after 5 s without a command, powers
# itself off after its one program, as it says in its channel; waited for
# up to 120 s.
function(runner_idle_poweroff)
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-idle)
    set(settings session=${session} idle=5)
    # Booted first, so that no earlier guest of the session is in the way;
    # should it stop before the program is given, the run boots it again.
    execute_process(COMMAND ${RUNNER} ${settings} boot)
    execute_process(COMMAND ${RUNNER} ${settings} run /bin/true RESULT_VARIABLE result)
    guests_left(running ${session} 120)
    if(NOT running STREQUAL "")
        execute_process(COMMAND ${RUNNER} ${settings} poweroff)
    endif()
    if(NOT result EQUAL 0 OR NOT running STREQUAL "" OR NOT EXISTS ${session}/channel/stopped)
        wrong("/bin/true exited ${result}; the guest with an idle limit of 5 s, 120 s later still running "
            "as process '${running}', or gone without saying so in ${session}/channel/stopped")
    endif()
endfunction()

# A guest that says it stopped while its QEMU stays on, as one seen on
# s390x under load stayed after its guest's power-off. The case plays that
# guest: it stops the QEMU with SIGSTOP, so that it takes no job and ends
# neither by itself nor at its monitor's quit, and writes the channel's
# `stopped`. First once the runner has given the job, as when a guest
# idles out just as a command comes; then before the next two commands,
# which come at once, as ctest's do. Each time the runner must take the
# guest at its word, end its QEMU, and run the programs in one new guest:
# neither fail them nor wait for the old guest, which, having a job and
# saying nothing, it would take to have stalled only after 660 s. The two
# at once must not both be given to the old guest, whose channel the new
# one's boot removes with the job of the one that did not boot it.
function(runner_idle_give_again)
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-idle-again)
    file(REMOVE_RECURSE ${session})
    file(REMOVE ${session}.log)
    set(in_session ${RUNNER} session=${session})
    execute_process(COMMAND ${in_session} boot RESULT_VARIABLE booted)
    if(NOT booted EQUAL 0)
        message(FATAL_ERROR "${CASE}: the guest of its own did not boot")
    endif()
    # sh -c say_stopped SESSION WHEN RUNNER...: WHEN is `given` or `before`.
    set(say_stopped [=[
session=$0 when=$1
shift
kill -STOP "$(cat "$session/qemu.pid")"
if [ "$when" = before ]
then
    echo stopped >"$session/channel/stopped"
fi
"$@" &
first=$!
if [ "$when" = given ]
then
    until [ -n "$(ls "$session/channel/jobs")" ]
    do
        sleep 0.1
    done
    echo stopped >"$session/channel/stopped"
    wait $first
    exit
fi
"$@" &
second=$!
wait $first
first=$?
wait $second
second=$?
echo "the two runs ended with $first and $second" >&2
[ "$first" = "$second" ] || exit 99
exit "$first"]=])
    # On two cores beside other suites, one such run took up to 278 s.
    set(timed_limit 600)
    set(status 3)
    foreach(when IN ITEMS given before)
        timed(sh -c "${say_stopped}" ${session} ${when} ${in_session} run /bin/sh -c "exit ${status}")
        expect(${status} "^(the two runs ended with ${status} and ${status}\n)?$" 0 590)
        math(EXPR status "${status} + 1")
    endforeach()
    # One boot for each, besides the first, not counting one that a guest
    # which took no commands in time made again, as one under load may.
    file(STRINGS ${session}.log boots REGEX "^[0-9T:Z-]+ boot$")
    file(STRINGS ${session}.log boots_again REGEX "the guest took no commands within")
    list(LENGTH boots boot_count)
    list(LENGTH boots_again again_count)
    math(EXPR boot_count "${boot_count} - ${again_count}")
    if(NOT boot_count EQUAL 3)
        wrong("the session's log has ${boot_count} boots besides the ${again_count} made again, not 3")
    endif()
    execute_process(COMMAND ${in_session} poweroff)
endfunction()

# A job that waits twice the target's `nudge` and a second more is given
# key presses meanwhile: the guest's keyboard controller (i8042, on the
# Malta board) counts more interrupts after the wait than before it.
function(runner_nudge)
    runner_setting(nudge nudge)
    math(EXPR wait "2 * ${nudge} + 1")
    set(count [=[
count() {
    n=0
    while read -r irq times rest
    do
        case "$rest" in *i8042*) n=$((n + times)) ;; esac
    done </proc/interrupts
    echo "$n"
}
before=$(count)
sleep "$1"
echo "$before $(count)"]=])
    execute_process(COMMAND ${RUNNER} run /bin/sh -c "${count}" sh ${wait}
        RESULT_VARIABLE result OUTPUT_VARIABLE counts ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        wrong("the counting job ended with ${result}: ${errors}")
    elseif(NOT counts MATCHES "^([0-9]+) ([0-9]+)\n$")
        wrong("the guest's interrupts of i8042 were '${counts}', not two counts")
    elseif(NOT CMAKE_MATCH_2 GREATER CMAKE_MATCH_1)
        wrong("the guest's keyboard controller counted ${CMAKE_MATCH_1} interrupts before a wait of ${wait} s and ${CMAKE_MATCH_2} after it: no key press came")
    endif()
endfunction()

# A guest that neither powers off nor lets its QEMU take the monitor's
# quit: its QEMU is started by a stand-in that gives it no monitor, and is
# stopped here with SIGSTOP. poweroff must end it all the same, as the
# holder of the session's qemu.lock, and say nothing.
function(runner_poweroff_kills)
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-poweroff-kills)
    file(REMOVE_RECURSE ${session})
    runner_setting(qemu qemu)
    set(stand_in ${CMAKE_CURRENT_BINARY_DIR}/poweroff-kills-qemu)
    file(WRITE ${stand_in} "#!/bin/sh
for argument
do
    shift
    case \"$argument\" in
    pipe:*) set -- \"$@\" none ;;
    *) set -- \"$@\" \"$argument\" ;;
    esac
done
exec ${qemu} \"$@\"
")
    file(CHMOD ${stand_in} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(in_session ${RUNNER} session=${session} qemu=${stand_in})
    execute_process(COMMAND ${in_session} boot RESULT_VARIABLE booted)
    if(NOT booted EQUAL 0)
        message(FATAL_ERROR "${CASE}: the guest of its own did not boot")
    endif()
    file(READ ${session}/qemu.pid pid)
    string(STRIP "${pid}" pid)
    execute_process(COMMAND kill -STOP ${pid})
    # Its own waits are 50 s; on two cores beside other suites it took up
    # to 157 s in all.
    timed(${in_session} poweroff)
    expect(0 "^$" 0 290)
    guests_left(running ${session} 10)
    if(NOT running STREQUAL "")
        wrong("after poweroff, its QEMU still runs as process '${running}'")
        execute_process(COMMAND kill -KILL ${running})
    endif()
endfunction()

# After every other test: no QEMU of a session in the build folder BUILD
# is left, waited for up to 30 s.
function(runner_no_guest_left)
    guests_left(left ${BUILD} 30)
    if(NOT left STREQUAL "")
        wrong("QEMU of a session in ${BUILD} still runs, process ${left}")
    endif()
endfunction()

# The runner's limits against the time-outs that ctest gives the tests,
# as the build wrote them into ctest's own files: the program's time-out
# and the stall margin fit in the runner's limit for one command, which
# ends, with its message, 30 s or more before ctest would kill the test.
function(runner_limits)
    foreach(name IN ITEMS timeout stall limit)
        runner_setting(${name} ${name})
    endforeach()
    math(EXPR inside "${timeout} + ${stall}")
    if(NOT inside LESS limit)
        wrong("timeout=${timeout} and stall=${stall} do not fit in limit=${limit}")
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
                wrong("a test in ${ctest_file} has a TIMEOUT of ${seconds} s, not 30 s more than the runner's "
                    "limit=${limit}")
            endif()
        endforeach()
    endforeach()
    if(NOT timeouts)
        wrong("no TIMEOUT in ${ctest_files}")
    endif()
endfunction()

# A session whose QEMU has ended, its process id passed on to a process
# that has all that a check of the number could look at: a command line
# with QEMU's name and the session's pid file in it. Neither poweroff nor
# run may signal it; run fails, since that guest is gone.
function(runner_stale_pid)
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-stale-pid)
    file(REMOVE_RECURSE ${session})
    file(WRITE ${session}/channel/ready "ready\n")
    file(TOUCH ${session}/qemu.lock)
    runner_setting(qemu qemu)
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
        wrong("wrote '${output}', not 'poweroff 0', 'run 125' and 'it still runs'\nerrors were:\n${errors}")
    endif()
endfunction()

# Two runs of one session, as two ctest runs of one build folder would
# be: the first boots its guest and, while it still runs, the second's
# boot, run and poweroff fail at once, each with a message that names the
# first; the first's guest still takes its commands.
function(runner_other_run)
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
    set(said "")
    if(NOT results STREQUAL "0;0" OR NOT output STREQUAL "still there\n")
        string(APPEND said "the second and the first ended with ${results}, the first's guest wrote '${output}', "
            "not 0, 0 and 'still there'\n")
    endif()
    file(READ ${folder}/first first_pid)
    string(STRIP "${first_pid}" first_pid)
    foreach(command IN ITEMS boot run poweroff)
        file(READ ${folder}/${command} text)
        if(NOT text MATCHES "another run's: process ${first_pid} .*still runs.*\n125\n$")
            string(APPEND said "the second's ${command} said '${text}', not that process ${first_pid} still runs, "
                "and 125\n")
        endif()
    endforeach()
    if(NOT said STREQUAL "")
        wrong("${said}errors were:\n${errors}")
    endif()
endfunction()
