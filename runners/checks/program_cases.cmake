# The runner's cases that run one program, a row each (one_program.cmake
# says what the fields mean). Each runs a program of the guest's own (its
# busybox) with an exact environment. In a Wine guest the wine_ rows run
# Wine's own cmd.exe, from the prefix where the row's environment tells
# Wine to look for it (its WINEPREFIX, else .wine in its HOME, else in
# root's home folder), with Wine's messages off, so that its errors are
# only the program's.
function(runner_table)
    file(REAL_PATH . here)
    # Wine names this folder on its drive Z:, the guest's whole root.
    string(REPLACE "/" "\\" windows_here "Z:${here}")
    string(ASCII 233 255 high)
    set(cat_environment PROGRAM /bin/cat /proc/self/environ ENVIRONMENT_OUT)
    set(home_cmd /tmp/runner-home/.wine/drive_c/windows/system32/cmd.exe)
    set(prefix_cmd /tmp/runner-prefix/drive_c/windows/system32/cmd.exe)
    set(root_cmd /root/.wine/drive_c/windows/system32/cmd.exe)

    program_case(exit_status PROGRAM /bin/sh -c "exit 3" STATUS 3)
    # Lines, not semicolons, which would split the CMake list.
    program_case(streams PROGRAM /bin/sh -c "printf 'to out'\nprintf 'to err' >&2\nprintf ' and more'"
        OUTPUT "to out and more" ERRORS "to err")
    program_case(signal PROGRAM /bin/sh -c "kill -TERM $$" STATUS 143 ERRORS_MATCH "ended by signal 15")
    program_case(working_directory PROGRAM /bin/pwd OUTPUT "${here}\n")
    program_case(no_program PROGRAM /no/such/program STATUS 127 ERRORS_MATCH "execve /no/such/program")
    program_case(processors PROGRAM /bin/nproc OUTPUT "${CPUS}\n")
    program_case(empty_argument PROGRAM /bin/sh -c "printf '[%s]' \"$@\"" sh "" a "" "" OUTPUT "[][a][][]")
    program_case(timeout SETTINGS timeout=3 PROGRAM /bin/sleep 1000
        STATUS 125 ERRORS_MATCH "console log.*ran longer than 3 s and was ended")
    # A kernel panic ends the guest at once (panic=-1), and the runner says
    # so with the console log, long before the program's time-out; the next
    # command fails too, at once: a guest that died during an earlier
    # command is not silently booted again. In a guest of its own, booted
    # afresh, since it does not survive.
    program_case(panic BOOT_FIRST SETTINGS session=${CMAKE_CURRENT_BINARY_DIR}/guest-panic timeout=60
        PROGRAM /bin/sh -c "echo c >/proc/sysrq-trigger" STATUS 125 WITHIN 60
        ERRORS_MATCH "console log.*Kernel panic.*the guest stopped while it ran /bin/sh"
        THEN_GONE "console log.*the guest is gone")

    # Order, a duplicate name, an entry without '=', names beginning with
    # '=', the shell's quoting characters, a semicolon, a line feed and
    # bytes above 0x7F. No entry ends with a backslash, which would join it
    # to the next one in a CMake list.
    program_case(environment ${cat_environment} ENVIRONMENT ZED=1 ALPHA=2 ZED=3 JUSTANAME "=C:=C:\\work" "="
        "QUOTES=\\'\"$`" "LIST=a;b" "LINES=one\ntwo" "HIGH=${high}")
    program_case(empty_entry ${cat_environment} ENVIRONMENT BEFORE=1 "" AFTER=2 "")
    # Entries that bash or the dynamic loader would act on, had either read
    # the environment the runner is started with: the program must get
    # them as any others, and the runner do as always, with nothing on
    # standard error.
    set(bash_env_ran ${CMAKE_CURRENT_BINARY_DIR}/runner-bash-env-ran)
    set(acted_on ${cat_environment} WRITE ${CMAKE_CURRENT_BINARY_DIR}/runner-bash-env ": >${bash_env_ran}\n"
        ABSENT ${bash_env_ran} ENVIRONMENT BEFORE=1)
    program_case(shellopts ${acted_on} "SHELLOPTS=braceexpand:hashall:interactive-comments:xtrace" AFTER=2)
    program_case(bash_env ${acted_on} "BASH_ENV=${CMAKE_CURRENT_BINARY_DIR}/runner-bash-env" AFTER=2)
    program_case(bash_function_cat ${acted_on} "BASH_FUNC_cat%%=() {  return 1\n}" AFTER=2)
    program_case(bash_function_cp ${acted_on} "BASH_FUNC_cp%%=() {  sleep 1000\n}" AFTER=2)
    program_case(ld_preload ${acted_on} LD_PRELOAD=/nonexistent AFTER=2)
    program_case(empty_path ${acted_on} PATH= AFTER=2)

    # The kernel takes a string of at most 32 pages of 4 KiB, its NUL
    # included (MAX_ARG_STRLEN), and all of them together up to a quarter
    # of the stack's limit of 8 MiB.
    string(REPEAT x 131066 long)
    program_case(long_entry ${cat_environment} ENVIRONMENT BEFORE=1 "LONG=${long}" AFTER=2)
    string(REPEAT y 110000 large)
    set(large_entries)
    set(many_entries)
    foreach(i RANGE 9)
        list(APPEND large_entries "LARGE${i}=${large}")
    endforeach()
    foreach(i RANGE 1 10000)
        list(APPEND many_entries "E${i}=${i}")
    endforeach()
    program_case(large_environment ${cat_environment} ENVIRONMENT ${large_entries})
    program_case(many_entries ${cat_environment} ENVIRONMENT ${many_entries})

    # The guest's own code fails for a job: its exec helper cannot write
    # the job's status, since the program made a folder of it, or is killed
    # by the program. That comes back at once, why with it, and the job
    # leaves the channel. The program first writes the name of its job,
    # from its standard error, the job's file err (sync: a Wine guest caches
    # the shared folder's files, and the host reads this one at once).
    set(job_file ${CMAKE_CURRENT_BINARY_DIR}/runner-${CASE}.job)
    set(names_job "job=$(dirname \"$(readlink /proc/self/fd/2)\")\nbasename \"$job\" >${job_file}\nsync\n")
    set(fails_job JOB_FILE ${job_file} SETTINGS timeout=60 STATUS 125 WITHIN 60)
    program_case(exec_failure ${fails_job} PROGRAM /bin/sh -c "${names_job}mkdir \"$job/status\""
        ERRORS_MATCH "^kernel-run: the guest failed to run /bin/sh: exec: open /channel/jobs/[^/]+/status: Is a directory\n$")
    program_case(exec_killed ${fails_job} PROGRAM /bin/sh -c "${names_job}kill -KILL $PPID"
        ERRORS_MATCH "^kernel-run: the guest failed to run /bin/sh: serve: /exec ended with 137 and recorded nothing\n$")

    # The prefix found through HOME; through WINEPREFIX; with neither,
    # root's own.
    program_case(wine_exit_status ENVIRONMENT HOME=/tmp/runner-home ${envdump_wine_settings}
        PROGRAM ${home_cmd} /c "exit 3" STATUS 3)
    program_case(wine_streams ENVIRONMENT WINEPREFIX=/tmp/runner-prefix ${envdump_wine_settings}
        PROGRAM ${prefix_cmd} /c "echo to out&echo to err>&2" OUTPUT "to out\r\n" ERRORS "to err\r\n")
    program_case(wine_working_directory ENVIRONMENT ${envdump_wine_settings}
        PROGRAM ${root_cmd} /c cd OUTPUT "${windows_here}\r\n")
    # The entries reach the program's Windows environment, which cmd's set
    # lists among Wine's own, in an order of its own.
    program_case(wine_environment ENVIRONMENT WINEPREFIX=/tmp/runner-prefix ${envdump_wine_settings} ZED=1 ALPHA=2
        "QUOTES=\\'\"$`" PROGRAM ${prefix_cmd} /c set OUTPUT_HAS ZED=1 ALPHA=2 "QUOTES=\\'\"$`")
endfunction()
