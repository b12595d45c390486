# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # the variables that kernel-run and its parts share
# One job in a session's guest, sourced by kernel-run.

# Runs PROGRAM [ARG...] as a job in the guest, with the environment on
# descriptor 3, and ends this script as the program ended.
run() {
    (($# >= 1)) || fail "usage: kernel-run SETTING=VALUE... run PROGRAM [ARG...]"
    local share cwd job running status
    share="$(cat "$channel/share")"
    cwd="$(pwd -P)"
    [[ $cwd/ == "$share"/* ]] || fail "the working directory $cwd is not in the shared folder $share"
    job="$(mktemp -d "$channel/jobs/.new.XXXXXXXX")"
    if ! { cat <&3 >"$job/environ"; } 2>/dev/null; then
        rm -rf "$job"
        fail "no environment on descriptor 3: start kernel-run with runners/start-runner"
    fi
    printf '%s\0' "$@" >"$job/argv"
    printf '%s\0' "$cwd" >"$job/cwd"
    printf '%s\0' "${setting[timeout]}" >"$job/timeout"
    local name="${job##*/.new.}"
    running="$channel/jobs/$name"
    # The guest ends the program after its time-out and then says so; a
    # guest that has not said how it ended `stall` seconds after that,
    # counted from when the command was given, has stalled.
    local given stalled next_look next_nudge
    clock
    given=$now
    stalled=$((given + (setting[timeout] + setting[stall]) * 100))
    next_look=$now
    next_nudge=$((given + ${setting[nudge]:-0} * 100))
    mv "$job" "$running"
    # However this ends, the job goes: a job left in the channel would keep
    # the guest from idling out.
    cleanup+=("$running")
    # 0.02 s a look; the status is whole once it ends with a line feed. The
    # guest's own code, should it fail for the job, says why in the job's
    # `failure`, also whole with a line feed.
    local whole=$'^(exit|signal|timeout) ([0-9]+)\n$' text
    for (( ; ; )); do
        if [[ -f $running/failure ]]; then
            IFS= read -r -d '' text <"$running/failure" || true
            [[ $text != *$'\n' ]] || fail "the guest failed to run $1: ${text%$'\n'}"
        fi
        if [[ -f $running/status ]]; then
            IFS= read -r -d '' text <"$running/status" || true
            [[ ! $text =~ $whole ]] || break
        fi
        clock
        if ((now >= next_look)); then
            # A guest that said it stopped is taken at its word, whether or
            # not its QEMU has ended yet: one on s390x, under load, was
            # seen to stay after its guest's power-off.
            if [[ -e $channel/stopped ]] || ! guest_alive; then
                [[ -e $channel/stopped && ! -e $running/out ]] || fail_with_console "the guest stopped while it ran $1"
                give_again
                # The new guest has the job from now: its stall is counted
                # from here, not from the boot before it.
                clock
                given=$now
                stalled=$((given + (setting[timeout] + setting[stall]) * 100))
            fi
            next_look=$((now + 50))
        fi
        if [[ -n ${setting[nudge]:-} ]] && ((now >= next_nudge)); then
            nudge
            next_nudge=$((now + setting[nudge] * 100))
        fi
        if ((now >= stalled)); then
            fail_guest "the guest did not say how $1 ended within ${setting[stall]} s after its time-out of ${setting[timeout]} s: it stalled"
        fi
        if ((now >= deadline)); then
            fail_with_console "$1 had not ended after $(((now - given) / 100)) s in the guest, when this command's limit of ${setting[limit]} s ended"
        fi
        sleep 0.02
    done
    cat "$running/out"
    cat "$running/err" >&2
    how="${BASH_REMATCH[1]}" status="${BASH_REMATCH[2]}"
    program_ended=yes
    case "$how" in
    exit) exit "$status" ;;
    timeout) fail_with_console "$1 ran longer than $status s and was ended" ;;
    signal)
        echo "kernel-run: $1 was ended by signal $status" >&2
        exit $((128 + status))
        ;;
    *) fail "the guest recorded '$how $status' for $1" ;;
    esac
}
