# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # the variables that kernel-run and its parts share
# A session's guest, sourced by kernel-run: its QEMU command, its boot,
# who owns it, and its end.

# MiB of memory for every guest.
memory=1024

# The QEMU command of a guest into the caller's array `qemu`: the kernel
# and initramfs in FOLDER, the channel CHANNEL shared over 9p, the console
# into the file CONSOLE. The kernel writes to the console from its start
# (earlycon, on the console that the board's device tree names, where it
# has one), so that a guest that hangs early shows how far it got;
# loglevel=6 keeps its banner, warnings and errors there, not the rest.
guest_command() {
    local folder=$1 channel=$2 console=$3
    qemu=("${setting[qemu]}" -M "${setting[machine]}" -cpu "${setting[cpu]}" -smp "${setting[cpus]}" -m "$memory"
        -display none -vga none -monitor none -nic none -no-reboot
        -serial "file:$console" -kernel "$folder/kernel" -initrd "$folder/initrd"
        -append "console=${setting[console]} earlycon loglevel=6 panic=-1"
        -fsdev "local,id=channel,path=$channel,security_model=none"
        -device "${setting[9p]},fsdev=channel,mount_tag=channel")
}

# Whether the session's QEMU runs: whether the lock on session/qemu.lock is
# held. boot takes it before QEMU starts, and QEMU, which inherits it
# alone, holds it until it ends. Unlike a process id, a lock cannot pass to
# another process once QEMU has ended.
guest_alive() {
    local status=0
    [[ -e $session/qemu.lock ]] || return 1
    flock -n -E 3 "$session/qemu.lock" true 2>/dev/null || status=$?
    ((status == 3))
}

# The guest's console log and QEMU's own messages on standard error, then
# fail with `text`.
fail_with_console() {
    echo "kernel-run: the guest's console log ($session/console):" >&2
    cat "$session/console" >&2 2>/dev/null || true
    if [[ -s $session/qemu.log ]]; then
        echo "kernel-run: QEMU's messages ($session/qemu.log):" >&2
        cat "$session/qemu.log" >&2
    fi
    fail "$*"
}

# As fail_with_console, and every later command fails at once with `text`
# until the next boot: the guest is of no more use.
fail_guest() {
    echo "$*" >"$session/failed"
    fail_with_console "$*"
}

# Whether SECONDS of elapsed time from now pass before the session's QEMU
# ends; whether it ended.
wait_for_end() {
    local until
    clock
    until=$((now + $1 * 100))
    while guest_alive; do
        clock
        ((now < until)) || return 1
        sleep 0.1
    done
}

# Tells the session's QEMU through its monitor to quit, and waits 10 s for
# it to end. Unlike a signal to QEMU's process id, this cannot reach another
# process once QEMU has ended and its number has passed on.
quit_qemu() {
    local monitor ended=0 holders
    # Read and write, so that opening it does not wait for a reader; open
    # while QEMU may still have to open it too, since a FIFO that no one
    # holds open loses what was written to it.
    exec {monitor}<>"$session/monitor.in"
    echo quit >&"$monitor"
    wait_for_end 10 || ended=$?
    exec {monitor}>&-
    # A QEMU that does not take its monitor's word, as one seen under load
    # whose guest hung on its way down: the processes that hold the
    # session's qemu.lock open right now are that QEMU and the time-out
    # around it, never a later process that got a number of theirs.
    if ((ended != 0)); then
        mapfile -t holders < <(lock_holders)
        ((${#holders[@]} == 0)) || kill -KILL "${holders[@]}" 2>/dev/null || true
        wait_for_end 10 ||
            fail_with_console "the guest's QEMU (process $(cat "$session/qemu.pid" 2>/dev/null)) did not end, not even when its monitor told it to quit or when killed"
    fi
}

# The processes other than this one that have session/qemu.lock open, one
# a line. Not the kernel's table of locks: it names the process that took
# the lock, this script's run that booted the guest, long gone, and its
# number perhaps another's since.
lock_holders() {
    local lock pattern="" i fd pid
    lock="$(realpath "$session/qemu.lock" 2>/dev/null)" || return 0
    # find's -lname takes a pattern: the path's own wildcards, escaped.
    for ((i = 0; i < ${#lock}; i++)); do
        [[ ${lock:i:1} != [][*?\\] ]] || pattern+="\\"
        pattern+=${lock:i:1}
    done
    # Processes end while find reads /proc, and it says so with status 1.
    { find /proc -mindepth 3 -maxdepth 3 -path '/proc/[0-9]*/fd/*' -lname "$pattern" 2>/dev/null || true; } |
        while IFS= read -r fd; do
            pid=${fd#/proc/}
            pid=${pid%%/*}
            ((pid == $$ || pid == BASHPID)) || echo "$pid"
        done | sort -u
}

# A key press, through the session's monitor, for the guest's interrupt
# controller to raise again an interrupt that QEMU lost (the field
# `nudge`). Nothing, should the session be gone or being booted again.
nudge() {
    local monitor
    [[ -p $session/monitor.in ]] || return 0
    { exec {monitor}<>"$session/monitor.in"; } 2>/dev/null || return 0
    echo "sendkey shift" >&"$monitor"
    exec {monitor}>&-
}

# Ends the session's QEMU: asks the guest to power off and, should it not
# within 30 s, QEMU itself.
stop() {
    guest_alive || return 0
    [[ ! -d $channel ]] || : >"$channel/poweroff"
    wait_for_end 30 || quit_qemu
}

# "PID START" of the process PID, START being when it started: together
# they name one process, whose number may pass to another only once it
# has ended. Into the caller's `identity`; false if no such process runs.
# The fields after the command's name, which is in parentheses and may
# hold anything, are the parent's id (second) and the start (twentieth).
identify() {
    local stat fields
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    read -ra fields <<<"${stat##*) }"
    identity="$1 ${fields[19]}"
    parent=${fields[1]}
}

# This process and those it descends from, each as identify gives it.
ancestry() {
    local pid=$$ identity parent
    ancestors=()
    while ((pid > 0)) && identify "$pid"; do
        ancestors+=("$identity")
        pid=$parent
    done
}

# Fails if the session's guest belongs to another process than this one's
# ancestors, one that still runs, such as another ctest run of the same
# build folder.
refuse_another_run() {
    local owner identity parent line
    [[ -e $session/owner ]] && guest_alive || return 0
    read -r owner <"$session/owner"
    identify "${owner%% *}" && [[ $identity == "$owner" ]] || return 0
    ancestry
    for line in "${ancestors[@]}"; do
        [[ $line != "$owner" ]] || return 0
    done
    fail "the guest in $session is another run's: process ${owner%% *} ($(sed -n 3p "$session/owner")), which booted it at $(sed -n 2p "$session/owner"), still runs. Run one at a time, or give each run a build folder of its own."
}

boot() {
    local identity parent qemu lock before attempt again_by
    refuse_another_run
    stop
    # Preparing is work, not a wait: it does not count against the limit.
    clock
    before=$now
    ensure_prepared
    clock
    deadline=$((deadline + now - before))
    rm -rf "$session"
    mkdir -p "$channel/jobs"
    realpath "${setting[share]}" >"$channel/share"
    echo "${setting[idle]}" >"$channel/idle"
    echo "${setting[jobs]}" >"$channel/jobs-at-once"
    # The owner, when it was booted, and the owner's command line.
    identify "$PPID" || fail "the process that started this one ($PPID) has ended"
    {
        echo "$identity"
        date -u +%FT%TZ
        tr '\0\n' '  ' <"/proc/$PPID/cmdline" | cut -c1-200
    } >"$session/owner"
    echo "$(date -u +%FT%TZ) boot" >>"$session.log"
    # QEMU's monitor, for stop: commands in monitor.in, its answers in
    # monitor.out.
    mkfifo "$session/monitor.in"
    : >"$session/monitor.out"
    guest_command "$cache" "$channel" "$session/console"
    qemu+=(-pidfile "$session/qemu.pid" -monitor "pipe:$session/monitor"
        -fsdev "local,id=share,path=$(cat "$channel/share"),security_model=none"
        -device "${setting[9p]},fsdev=share,mount_tag=share")
    # The Wine root's disk, which every guest reads; what one writes stays
    # in a temporary file of QEMU's, gone when it ends.
    [[ -z ${setting[root]:-} ]] || qemu+=(-drive "file=$cache/root.img,format=raw,if=virtio,snapshot=on")
    for attempt in 1 2 3; do
        exec {lock}>"$session/qemu.lock"
        flock "$lock"
        # In a session of its own and with none of this script's descriptors
        # but the lock, so that it outlives this script and holds no test's
        # pipe or lock open. QEMU's own warnings (about features it emulates
        # only in part) go to qemu.log. At most a few hours, should nothing
        # power it off.
        setsid timeout 4h "${qemu[@]}" </dev/null >>"$session/qemu.log" 2>&1 3<&- 8>&- 9>&- &
        exec {lock}>&-
        clock
        again_by=$((now + setting[again] * 100))
        until [[ -e $channel/ready ]]; do
            guest_alive || fail_guest "the guest stopped before it took commands"
            clock
            if ((now >= deadline)); then
                quit_qemu
                fail_guest "the guest took no commands within $(((now - started) / 100)) s, this command's limit"
            fi
            # A guest that takes no commands by then never does: riscv64's,
            # under load, now and then hangs in its kernel's start. Its
            # console log is kept in the session's log, and the guest boots
            # again.
            if ((now >= again_by && attempt < 3)); then
                quit_qemu
                {
                    echo "$(date -u +%FT%TZ) the guest took no commands within ${setting[again]} s; its console log:"
                    cat "$session/console"
                } >>"$session.log"
                continue 2
            fi
            sleep 0.1
        done
        return 0
    done
}

# Takes the session's lock, within what is left of this command's limit.
lock_session() {
    mkdir -p "$(dirname "$session")"
    exec 9>"$session.lock"
    clock
    flock -w $((deadline > now ? (deadline - now + 99) / 100 : 1)) 9 ||
        fail "the guest in $session was still being booted or stopped when this command's limit of ${setting[limit]} s ended"
}

# The guest idled out as the job in `running` came: it said it stopped,
# which it does only after a look at the channel that found no job, so it
# never started this one. The job waits outside the session while the old
# guest's QEMU is ended, should it still run, and a new guest boots, and
# then goes to that one.
give_again() {
    local held
    lock_session
    held="$(mktemp -d "$session.held.XXXXXXXX")"
    cleanup+=("$held")
    mv "$running" "$held/job"
    boot
    mv "$held/job" "$running"
    exec 9>&-
}

# A guest that takes commands: the running one, or a new one when none has
# run or the last one said it stopped. One that stopped without saying
# so failed, and so did one that never booted or that stalled: every later
# command fails with its log until the next boot.
ensure_running() {
    lock_session
    refuse_another_run
    if [[ -e $session/failed ]]; then
        fail_with_console "the guest failed before: $(cat "$session/failed")"
    fi
    if [[ -e $channel/stopped ]] || ! guest_alive; then
        if [[ -e $channel/ready && ! -e $channel/stopped ]]; then
            fail_with_console "the guest is gone: it crashed or was killed during an earlier command"
        fi
        boot
    fi
    exec 9>&-
}
