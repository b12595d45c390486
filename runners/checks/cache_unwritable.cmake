# The guest cache's cases of what cannot be written: a cache mounted
# read-only, a full disk, a session that cannot be written.

# A whole guest from a cache mounted read-only boots and runs programs; a
# damaged one stops the boot with 125, naming the folder.
function(cache_read_only)
    copy_prepared()
    set(read_only "mount --bind -o ro '${work}/cache' '${work}/cache'")
    in_namespace("${read_only}" "\"$@\" boot && \"$@\" run /bin/sh -c 'exit 3'\nstatus=$?\n\"$@\" poweroff\nexit $status")
    runner(boot)
    expect_runner(boot 3 "")
    execute_process(COMMAND truncate -s 1M ${folder}/kernel)
    in_namespace("${read_only}" "\"$@\" boot")
    runner(damaged)
    expect_runner(damaged 125 "^kernel-run: the guest cache folder ${folder_pattern} cannot serve a guest: its kernel is 1048576 bytes, not [0-9]+; nor can it be prepared: ${work}/cache cannot be written\n$")
    file(REMOVE_RECURSE ${folder})
    runner(missing)
    expect_runner(missing 125 "^kernel-run: the guest cache folder ${folder_pattern} cannot serve a guest: it is not there; nor can it be prepared")
endfunction()

# A cache on a file system too small for the kernel: the prepare stops
# with 125 and leaves no folder that a check takes for a guest.
function(cache_full_disk)
    file(SIZE ${prepared}/kernel size)
    math(EXPR kib "${size} / 2048")
    file(MAKE_DIRECTORY ${work}/cache)
    in_namespace("mount -t tmpfs -o size=${kib}k tmpfs '${work}/cache'" "\"$@\" prepare\nstatus=$?\n\"$@\" check\nexit $status")
    runner(prepare)
    expect_runner(prepare 125 "kernel-run: could not write kernel into the guest cache folder ${folder_pattern} \\(is its disk full\\?\\)\n.*kernel-run: the guest cache folder ${folder_pattern} cannot serve a guest: it has no manifest")
endfunction()

# The runner's own failures, where a command fails that it does not
# expect to, are 125 too, never bash's 1, which a program's could be: a
# job that cannot be written in a guest that runs, and a session that
# cannot be locked.
function(cache_read_only_session)
    copy_prepared()
    runner(boot boot)
    expect_runner(boot 0 "")
    in_namespace("mount --bind -o ro '${work}/session/guest/channel/jobs' '${work}/session/guest/channel/jobs'"
        "\"$@\" run /bin/sh -c 'exit 0'")
    runner(job)
    in_namespace("mount --bind -o ro '${work}/session' '${work}/session'" "\"$@\" boot")
    runner(locked)
    set(prefix)
    runner(poweroff poweroff)
    # The console log as far as QEMU has written it: the kernel's banner,
    # not serve's line, which the guest's console may not yet have passed
    # on when its channel already says it takes commands.
    expect_runner(job 125 "Read-only file system\nkernel-run: line [0-9]+: '[^\n]*mktemp[^\n]*' failed with status 1\nkernel-run: the guest's console log \\(${work}/session/guest/console\\):\n.*Linux version")
    expect_runner(locked 125 "Read-only file system\nkernel-run: line [0-9]+: 'exec 9> \"\\$session.lock\"' failed with status 1\n$")
endfunction()
