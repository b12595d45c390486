# What the runner's cases share (runners/check_runner.cmake): its settings,
# its commands timed, and the QEMU processes of its sessions.

# The bytes of `text` as hex, two digits a byte.
function(hex out text)
    string(HEX "${text}" digits)
    set(${out} "${digits}" PARENT_SCOPE)
endfunction()

# The value of the runner's setting `name` into `out`: the last one given,
# as the runner takes it.
function(runner_setting out name)
    set(value "")
    foreach(argument IN LISTS RUNNER)
        if(argument MATCHES "^${name}=(.*)$")
            set(value "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(value STREQUAL "")
        message(FATAL_ERROR "${CASE}: the runner has no ${name}= setting")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The processes of each QEMU whose process number file (kernel-run's
# -pidfile SESSION/qemu.pid) is in `folder` or below it, into `out`.
function(guests_under out folder)
    string(REGEX REPLACE "([][.*^$+?(){}|\\])" "\\\\\\1" pattern "-pidfile ${folder}/")
    execute_process(COMMAND pgrep -f -- "${pattern}" OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" " " found "${found}")
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Runs the command in ARGN (with more after COMMAND, at once), into the
# caller's `results`, `errors` and `tenths`, the tenths of a second it took.
# At most `timed_limit` seconds, 5 minutes unless the caller sets it, so
# that a runner which waits too long fails the case rather than the test's
# time-out.
set(timed_limit 300)
function(timed)
    string(TIMESTAMP start "%s%f")
    execute_process(COMMAND ${ARGN} RESULTS_VARIABLE results ERROR_VARIABLE errors TIMEOUT ${timed_limit})
    string(TIMESTAMP end "%s%f")
    math(EXPR tenths "(${end} - ${start}) / 100000")
    set(results "${results}" PARENT_SCOPE)
    set(errors "${errors}" PARENT_SCOPE)
    set(tenths ${tenths} PARENT_SCOPE)
    set(timed_command "${ARGN}" PARENT_SCOPE)
endfunction()

# Tells wrong() where the last timed command did not end with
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
        wrong("${timed_command}: ${said}errors were:\n${errors}")
    endif()
endfunction()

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

# For a hold-up script, whose $1 is the file of the runner's number: the
# runner held up (stopped) for `seconds`, then let go, then the commands
# of ARGN, and the tenths of a second from the runner's letting go until
# it ended written to the file `let_go`. A
# runner that waits in elapsed time ends soon after it is let go, where
# one that counted the turns of its loop would go on for about as long as
# it was held up, however loaded the machine is.
function(runner_held_up out seconds let_go)
    set(${out} "tenths() {
    read -r up _ </proc/uptime
    up=\${up%.*}\${up#*.}
    echo \$((up / 10))
}
kill -STOP \"\$(cat \"\$1\")\"
sleep ${seconds}
let_go=\$(tenths)
kill -CONT \"\$(cat \"\$1\")\"
${ARGN}
while kill -0 \"\$(cat \"\$1\")\" 2>/dev/null
do
    sleep 0.05
done
echo \$((\$(tenths) - let_go)) >'${let_go}'
" PARENT_SCOPE)
endfunction()
# Tells wrong() where the runner held up by runner_held_up ended more than
# `most` seconds after it was let go.
function(expect_soon_after_let_go let_go most)
    file(STRINGS ${let_go} after)
    math(EXPR most_tenths "${most} * 10")
    if(NOT after MATCHES "^[0-9]+$" OR after GREATER most_tenths)
        wrong("the runner ended '${after}' tenths of a second after it was let go, not within ${most} s")
    endif()
endfunction()

# A shell that writes its process id to the file $1, then becomes the
# command in the rest of its arguments: a runner whose number a case knows.
set(as_runner [=[
echo $$ >"$1"
shift
exec "$@"
]=])
