# Checks kernel-run's guest cache, one case a test (runners/CMakeLists.txt),
# on copies of the prepared guest in a cache of the case's own, never in
# the cache that the build's tests use:
#
#   cmake -DRUNNER=<runner and its facts> -DCASE=<name> -P runners/check_cache.cmake
#
# A damaged folder must be named, and prepared again where it can be,
# never served; a cache that cannot be written must still serve a guest
# that is whole; and the folder's name must change with each input of a
# prepared guest, and only with those.
cmake_policy(VERSION 3.25)

set(work ${CMAKE_CURRENT_BINARY_DIR}/cache-${CASE})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
# The runner's start program, its script and its facts, with the cache and
# session of this case; `facts_without` holds the facts but the cache, with
# the session of this case.
list(POP_FRONT RUNNER start script)
set(facts_without)
foreach(fact IN LISTS RUNNER)
    if(fact MATCHES "^cache=(.*)")
        set(shared_cache ${CMAKE_MATCH_1})
    elseif(fact MATCHES "^session=")
        list(APPEND facts_without session=${work}/session/guest)
    else()
        list(APPEND facts_without "${fact}")
    endif()
endforeach()
set(runner ${start} ${script} ${facts_without} cache=${work}/cache)

# Runs the runner's COMMAND ARGS... with `prefix` before it (a command
# that runs it in a mount namespace of its own), into <out>_status,
# <out>_output and <out>_errors.
function(runner out)
    execute_process(COMMAND ${prefix} ${runner} ${ARGN} RESULT_VARIABLE status
        OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(${out}_status "${status}" PARENT_SCOPE)
    set(${out}_output "${output}" PARENT_SCOPE)
    set(${out}_errors "${errors}" PARENT_SCOPE)
endfunction()

# Fails unless the runner's `what` ended with `status` and its errors
# match `errors_match` (empty: no errors at all).
function(expect what status errors_match)
    if(NOT "${${what}_status}" STREQUAL "${status}")
        message(FATAL_ERROR "${CASE}: ${what}: exit status ${${what}_status}, not ${status}\n"
            "errors were:\n${${what}_errors}")
    endif()
    if(errors_match STREQUAL "" AND NOT "${${what}_errors}" STREQUAL "")
        message(FATAL_ERROR "${CASE}: ${what}: errors where none were expected:\n${${what}_errors}")
    elseif(NOT errors_match STREQUAL "" AND NOT "${${what}_errors}" MATCHES "${errors_match}")
        message(FATAL_ERROR "${CASE}: ${what}: errors without '${errors_match}':\n${${what}_errors}")
    endif()
endfunction()

# The folder of this guest in the case's cache, a copy of the prepared one
# from the build's cache in it.
runner(folder cache-folder)
expect(folder 0 "")
string(STRIP "${folder_output}" folder)
string(REPLACE "${work}/cache" "${shared_cache}" prepared "${folder}")
# cp keeps the holes of a Wine root's sparse disk.
function(copy_prepared)
    file(REMOVE_RECURSE ${work}/cache)
    file(MAKE_DIRECTORY ${work}/cache)
    execute_process(COMMAND cp -a ${prepared} ${folder} RESULT_VARIABLE copied)
    if(NOT copied EQUAL 0)
        message(FATAL_ERROR "${CASE}: could not copy ${prepared}")
    endif()
    runner(copied check)
    expect(copied 0 "")
endfunction()
# The folder's name in a regular expression.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" folder_pattern "${folder}")
# The first bytes of a file of the guest.
function(head out file)
    file(READ ${file} bytes LIMIT 64 HEX)
    set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

# Into `prefix`: a shell that mounts with `mount`, in a mount namespace of
# its own which ends with it, and then runs `script`, where "$@" is the
# runner with its facts (lines, not semicolons, which would split the
# CMake list). The tests run as root.
function(in_namespace mount script)
    set(prefix unshare --mount -- sh -c "${mount} && ${script}" sh PARENT_SCOPE)
endfunction()

set(damage)
set(damage_match)
if(CASE STREQUAL "truncated_kernel")
    set(damage truncate -s 1M ${folder}/kernel)
    set(damage_match "its kernel is 1048576 bytes, not [0-9]+")
elseif(CASE STREQUAL "overwritten_initrd")
    # 4 KiB at 64 KiB into the initramfs, in busybox, the first file of its
    # archive, that lose none of its length.
    string(REPEAT "x" 4096 bytes)
    file(WRITE ${work}/bytes "${bytes}")
    set(damage dd if=${work}/bytes of=${folder}/initrd bs=4096 seek=16 conv=notrunc status=none)
    set(damage_match "its initrd has the SHA-256 [0-9a-f]+, not [0-9a-f]+")
elseif(CASE STREQUAL "overwritten_root")
    # 4 KiB of a Wine root's disk after a check has hashed it whole: the
    # checks after it hash it again.
    string(REPEAT "x" 4096 bytes)
    file(WRITE ${work}/bytes "${bytes}")
    set(damage dd if=${work}/bytes of=${folder}/root.img bs=4096 seek=16 conv=notrunc status=none)
    set(damage_match "its root.img has the SHA-256 [0-9a-f]+, not [0-9a-f]+")
elseif(CASE STREQUAL "missing_initrd")
    set(damage ${CMAKE_COMMAND} -E rm ${folder}/initrd)
    set(damage_match "it has no initrd")
elseif(CASE STREQUAL "half_made")
    # What a prepare stopped while it copied leaves: a part of a file under
    # its temporary name, and no manifest yet.
    set(damage sh -c "head -c 1000 '${folder}/kernel' >'${folder}/.new-kernel' && rm '${folder}/manifest'")
    set(damage_match "it has no manifest: its preparing never finished")
elseif(CASE STREQUAL "manifest_without_kernel")
    set(damage sh -c "grep -v ' kernel$' '${folder}/manifest' >'${folder}/.edited' && mv '${folder}/.edited' '${folder}/manifest'")
    set(damage_match "its manifest has no kernel")
endif()

if(damage)
    # Named, with what is wrong, by a check; a boot prepares it again.
    copy_prepared()
    execute_process(COMMAND ${damage} RESULT_VARIABLE damaged)
    if(NOT damaged EQUAL 0)
        message(FATAL_ERROR "${CASE}: ${damage} failed")
    endif()
    runner(check check)
    expect(check 125 "^kernel-run: the guest cache folder ${folder_pattern} cannot serve a guest: ${damage_match}\n$")
elseif(CASE STREQUAL "heal")
    # A truncated kernel, prepared again by the next boot, which then runs
    # a program; the folder whole after it, its kernel as long as before.
    copy_prepared()
    file(SIZE ${folder}/kernel size)
    head(kernel_head ${folder}/kernel)
    execute_process(COMMAND truncate -s 1M ${folder}/kernel)
    runner(boot boot)
    expect(boot 0 "kernel-run: the guest cache folder ${folder_pattern} is damaged: its kernel is 1048576 bytes, not ${size}; preparing it again\n")
    runner(run run /bin/sh -c "exit 3")
    runner(poweroff poweroff)
    expect(run 3 "")
    runner(check check)
    expect(check 0 "")
    file(SIZE ${folder}/kernel healed_size)
    head(healed_head ${folder}/kernel)
    if(NOT healed_size EQUAL size OR NOT healed_head STREQUAL kernel_head)
        message(FATAL_ERROR "${CASE}: the kernel prepared again is ${healed_size} bytes beginning ${healed_head}, "
            "not ${size} bytes beginning ${kernel_head} as before")
    endif()
elseif(CASE STREQUAL "read_only")
    # A whole guest from a cache mounted read-only boots and runs programs;
    # a damaged one stops the boot with 125, naming the folder.
    copy_prepared()
    set(read_only "mount --bind -o ro '${work}/cache' '${work}/cache'")
    in_namespace("${read_only}" "\"$@\" boot && \"$@\" run /bin/sh -c 'exit 3'\nstatus=$?\n\"$@\" poweroff\nexit $status")
    runner(boot)
    expect(boot 3 "")
    execute_process(COMMAND truncate -s 1M ${folder}/kernel)
    in_namespace("${read_only}" "\"$@\" boot")
    runner(damaged)
    expect(damaged 125 "^kernel-run: the guest cache folder ${folder_pattern} cannot serve a guest: its kernel is 1048576 bytes, not [0-9]+; nor can it be prepared: ${work}/cache cannot be written\n$")
    file(REMOVE_RECURSE ${folder})
    runner(missing)
    expect(missing 125 "^kernel-run: the guest cache folder ${folder_pattern} cannot serve a guest: it is not there; nor can it be prepared")
elseif(CASE STREQUAL "full_disk")
    # A cache on a file system too small for the kernel: the prepare stops
    # with 125 and leaves no folder that a check takes for a guest.
    file(SIZE ${prepared}/kernel size)
    math(EXPR kib "${size} / 2048")
    file(MAKE_DIRECTORY ${work}/cache)
    in_namespace("mount -t tmpfs -o size=${kib}k tmpfs '${work}/cache'" "\"$@\" prepare\nstatus=$?\n\"$@\" check\nexit $status")
    runner(prepare)
    expect(prepare 125 "kernel-run: could not write kernel into the guest cache folder ${folder_pattern} \\(is its disk full\\?\\)\n.*kernel-run: the guest cache folder ${folder_pattern} cannot serve a guest: it has no manifest")
elseif(CASE STREQUAL "read_only_session")
    # The runner's own failures, where a command fails that it does not
    # expect to, are 125 too, never bash's 1, which a program's could be:
    # a job that cannot be written in a guest that runs, and a session
    # that cannot be locked.
    copy_prepared()
    runner(boot boot)
    expect(boot 0 "")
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
    expect(job 125 "Read-only file system\nkernel-run: line [0-9]+: '[^\n]*mktemp[^\n]*' failed with status 1\nkernel-run: the guest's console log \\(${work}/session/guest/console\\):\n.*Linux version")
    expect(locked 125 "Read-only file system\nkernel-run: line [0-9]+: 'exec 9> \"\\$session.lock\"' failed with status 1\n$")
elseif(CASE STREQUAL "key")
    # From a copy of the runner and of the folders beside it, with a
    # compiler whose version this case writes: every file there that a
    # prepare may read, each fact of the guest's files and the compiler's
    # version, changed one at a time, each gives another folder, and back
    # as it was, the same folder again; a fact of the boot alone gives the
    # same folder.
    get_filename_component(runners ${script} DIRECTORY)
    file(COPY ${runners}/kernel-run ${runners}/kernel-run.d ${runners}/guest ${runners}/kernels DESTINATION ${work}/tree/runners)
    file(COPY ${runners}/../sources DESTINATION ${work}/tree)
    file(WRITE ${work}/version "g++ 1\n")
    file(WRITE ${work}/g++ "#!/bin/sh\ncat '${work}/version'\n")
    file(CHMOD ${work}/g++ PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(key_facts)
    foreach(fact IN LISTS facts_without)
        if(NOT fact MATCHES "^cxx=")
            list(APPEND key_facts "${fact}")
        endif()
    endforeach()
    list(APPEND key_facts cxx=${work}/g++ cache=${work}/cache)
    function(key_folder out)
        execute_process(COMMAND ${work}/tree/runners/kernel-run ${ARGN} cache-folder RESULT_VARIABLE status
            OUTPUT_VARIABLE output ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "${CASE}: cache-folder with ${ARGN}: status ${status}\n${errors}")
        endif()
        set(${out} "${output}" PARENT_SCOPE)
    endfunction()
    key_folder(first ${key_facts})
    set(wrong "")
    file(GLOB_RECURSE inputs LIST_DIRECTORIES false ${work}/tree/*)
    list(LENGTH inputs count)
    if(count LESS 5)
        message(FATAL_ERROR "${CASE}: only ${count} files in the copy: ${inputs}")
    endif()
    foreach(input IN LISTS inputs)
        file(READ ${input} before)
        file(APPEND ${input} "\n")
        key_folder(changed ${key_facts})
        file(WRITE ${input} "${before}")
        key_folder(back ${key_facts})
        if(changed STREQUAL first OR NOT back STREQUAL first)
            string(APPEND wrong "a line added to ${input} gave ${changed}, and back as it was ${back}\n")
        endif()
    endforeach()
    file(WRITE ${work}/version "g++ 2\n")
    key_folder(changed ${key_facts})
    file(WRITE ${work}/version "g++ 1\n")
    if(changed STREQUAL first)
        string(APPEND wrong "another version of the compiler gave the same folder\n")
    endif()
    file(COPY_FILE ${work}/g++ ${work}/other-g++)
    set(changed_facts ${key_facts})
    list(TRANSFORM changed_facts REPLACE "^cxx=.*" "cxx=${work}/other-g++")
    key_folder(changed ${changed_facts})
    if(changed STREQUAL first)
        string(APPEND wrong "another compiler of the same version gave the same folder\n")
    endif()
    # Each fact changed: those of the guest's files to a value that no
    # target has, and a Wine root added, the others to another value.
    set(file_facts kernel kernel_source kernel_arch kernel_image modules busybox busybox_source root)
    set(with_root ${key_facts})
    if(NOT key_facts MATCHES "(^|;)root=")
        list(APPEND with_root "root=wine:arm64")
    endif()
    foreach(fact IN LISTS with_root)
        string(REGEX MATCH "^[^=]+" name "${fact}")
        if(name STREQUAL "cxx" OR name STREQUAL "cache")
            continue()
        endif()
        set(changed_facts ${key_facts})
        list(REMOVE_ITEM changed_facts "${fact}")
        list(APPEND changed_facts "${fact}0")
        key_folder(changed ${changed_facts})
        if(name IN_LIST file_facts AND changed STREQUAL first)
            string(APPEND wrong "${fact}0 instead of ${fact} gave the same folder\n")
        elseif(NOT name IN_LIST file_facts AND NOT changed STREQUAL first)
            string(APPEND wrong "${fact}0 instead of ${fact}, a fact of the boot only, gave another folder\n")
        endif()
    endforeach()
    if(NOT wrong STREQUAL "")
        message(FATAL_ERROR "${CASE}: the first folder was ${first}\n${wrong}")
    endif()
else()
    message(FATAL_ERROR "no cache case '${CASE}'")
endif()
# A case that passed leaves no copy behind: a Wine root's is hundreds of MB.
file(REMOVE_RECURSE ${work}/cache)
