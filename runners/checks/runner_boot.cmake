# The runner's cases of a guest that does not take, or stops answering,
# commands: the runner gives up in elapsed time, says why with the console
# log, and every later command fails at once.

# Runs the boot command in the list named `boot` while the shell script
# `hold_up` works on its guest (`sh -c hold_up sh SESSION ARG...`, SESSION
# and ARG... in ARGN): the boot fails with 125, its errors matching
# `boot_match`, after `least` to `most` seconds; and the next command
# fails at once, since it failed before, as `later_match` says.
function(boot_fails boot hold_up boot_match least most later_match)
    timed(${${boot}} COMMAND sh -c "${hold_up}" sh ${ARGN})
    expect("125;0" "${boot_match}" ${least} ${most})
    list(GET ARGN 0 session)
    timed(${RUNNER} session=${session} run /bin/true)
    expect(125 "failed before: ${later_match}" 0 30)
endfunction()

# A guest whose QEMU ends before it takes commands (killed here as soon as
# it has written its pid file, long before its kernel has booted): boot
# says so at once rather than at its limit, and so does every later
# command until the next boot.
function(runner_boot_stops)
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-boot-stops)
    file(REMOVE_RECURSE ${session})
    set(boot_command ${RUNNER} session=${session} limit=600 boot)
    # At once: well within the limit of 600 s; on two cores beside other
    # suites it took up to 65 s.
    boot_fails(boot_command "${qemu_of_session}kill -KILL \"$qemu\"\n" "the guest stopped before it took commands" 0 290
        "the guest stopped before it took commands" ${session})
endfunction()

# A guest that takes no commands while its QEMU runs (stopped here with
# SIGSTOP until after the limit): boot gives up at its limit of elapsed
# time, not before, also when it is held up itself (stopped here for
# longer than the whole limit), where a boot that counted the turns of its
# loop would go on for most of its limit once let go; and every later
# command fails at once.
function(runner_boot_limit)
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-boot-limit)
    file(REMOVE_RECURSE ${session})
    set(runner_pid ${CMAKE_CURRENT_BINARY_DIR}/boot-limit-runner.pid)
    set(let_go ${CMAKE_CURRENT_BINARY_DIR}/boot-limit-let-go)
    file(REMOVE ${runner_pid} ${let_go})
    # The runner's number is written before it starts.
    runner_held_up(held_up 70 ${let_go} "sleep 1\nkill -CONT \"$qemu\"")
    set(hold_up "${qemu_of_session}kill -STOP \"$qemu\"\nsleep 1\nshift\n${held_up}")
    set(boot_command sh -c "${as_runner}" sh ${runner_pid} ${RUNNER} session=${session} limit=60 boot)
    boot_fails(boot_command "${hold_up}" "console log.*the guest took no commands within [0-9]+ s, this command's limit"
        60 290 "the guest took no commands" ${session} ${runner_pid})
    expect_soon_after_let_go(${let_go} 30)
endfunction()

# A guest that takes no commands in time: the first boot's QEMU starts
# with its processors stopped (QEMU's -S), through a stand-in for QEMU
# that the case gives the runner. The runner keeps that console log in
# the session's log and boots again, and that guest takes commands. A
# boot is given `again` seconds, three times what a boot of the session's
# own took here just before (at least 10 s), so that the second boot has
# time enough on a loaded machine.
function(runner_boot_again)
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-boot-again)
    file(REMOVE_RECURSE ${session})
    file(REMOVE ${session}.log)
    timed(${RUNNER} session=${session} boot)
    expect(0 "" 0 290)
    execute_process(COMMAND ${RUNNER} session=${session} poweroff)
    math(EXPR again "${tenths} * 3 / 10 + 10")
    runner_setting(qemu qemu)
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
    set(in_session ${RUNNER} session=${session} qemu=${stand_in} again=${again})
    math(EXPR timed_limit "${again} * 3")
    math(EXPR most "${timed_limit} - 10")
    timed(${in_session} boot)
    expect(0 "" ${again} ${most})
    file(READ ${session}.log log)
    if(NOT log MATCHES "the guest took no commands within ${again} s; its console log:")
        wrong("the session's log has no boot that was tried again:\n${log}")
    endif()
    timed(${in_session} run /bin/true)
    expect(0 "" 0 30)
    execute_process(COMMAND ${in_session} poweroff)
endfunction()

# A guest that stops answering while its QEMU runs (stopped here with
# SIGSTOP). The runner gives up on a command at its limit, and on the
# guest once it has not answered for `stall` seconds after the program's
# time-out, in elapsed time: not before, and soon after the runner itself
# is let go when it is held up (stopped here for 20 of its 22 s, from a
# second after its job is in the channel), where a runner that counted the
# turns of its loop would wait about 20 s more. Every later command then
# fails at once.
function(runner_stall)
    set(session ${CMAKE_CURRENT_BINARY_DIR}/guest-stall)
    execute_process(COMMAND ${RUNNER} session=${session} boot RESULT_VARIABLE booted)
    if(NOT booted EQUAL 0)
        message(FATAL_ERROR "${CASE}: the guest of its own did not boot")
    endif()
    set(in_session ${RUNNER} session=${session})
    timed(${in_session} timeout=600 stall=60 limit=5 run /bin/sleep 1000)
    expect(125 "console log.*/bin/sleep had not ended after .* when this command's limit of 5 s ended" 5 60)
    file(READ ${session}/qemu.pid pid)
    string(STRIP "${pid}" pid)
    # The number is QEMU's own, which holds the session's lock until it ends.
    execute_process(COMMAND grep -qF ${session}/qemu.pid /proc/${pid}/cmdline RESULT_VARIABLE not_qemu)
    if(NOT not_qemu EQUAL 0)
        message(FATAL_ERROR "${CASE}: process ${pid} is not the guest's QEMU")
    endif()
    execute_process(COMMAND kill -STOP ${pid})
    set(runner_pid ${CMAKE_CURRENT_BINARY_DIR}/stall-runner.pid)
    set(let_go ${CMAKE_CURRENT_BINARY_DIR}/stall-let-go)
    file(REMOVE ${runner_pid} ${let_go})
    runner_held_up(held_up 20 ${let_go})
    # Held up once its job is in the channel, under the job's own name,
    # seen without a process started at each look: load delays a start by
    # seconds, and a hold-up before the job is given would be counted by
    # no runner.
    set(hold_up [=[
job=""
until [ -s "$1" ] && [ -d "$job" ]
do
    sleep 0.02
    for job in "$2"/*
    do
        break
    done
done
sleep 1
]=])
    string(APPEND hold_up "${held_up}")
    timed(sh -c "${as_runner}" sh ${runner_pid} ${in_session} timeout=2 stall=20 run /bin/true
        COMMAND sh -c "${hold_up}" sh ${runner_pid} ${session}/channel/jobs)
    expect("125;0" "console log.*did not say how /bin/true ended within 20 s after its time-out of 2 s: it stalled"
        22 290)
    expect_soon_after_let_go(${let_go} 10)
    timed(${in_session} run /bin/true)
    expect(125 "failed before: .*it stalled" 0 10)
    execute_process(COMMAND kill -CONT ${pid})
    timed(${in_session} poweroff)
    expect(0 "" 0 60)
endfunction()
