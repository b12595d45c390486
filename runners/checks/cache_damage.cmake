# The guest cache's cases of a damaged folder: named, with what is wrong,
# by a check, never served; and prepared again by a boot.

# A row: the folder damaged by the command in ARGN is named by a check,
# with `match` saying what is wrong.
function(damage_case name match)
    is_case(run ${name})
    if(NOT run)
        return()
    endif()
    copy_prepared()
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE damaged)
    if(NOT damaged EQUAL 0)
        message(FATAL_ERROR "${CASE}: ${ARGN} failed")
    endif()
    runner(check check)
    expect_runner(check 125 "^kernel-run: the guest cache folder ${folder_pattern} cannot serve a guest: ${match}\n$")
endfunction()

function(cache_table)
    # 4 KiB at 64 KiB into a file, that lose none of its length: in the
    # initramfs, in busybox, the first file of its archive; in a Wine
    # root's disk, after a check has hashed it whole, so that the checks
    # after it hash it again.
    string(REPEAT "x" 4096 bytes)
    file(WRITE ${work}/bytes "${bytes}")
    set(overwrite dd if=${work}/bytes bs=4096 seek=16 conv=notrunc status=none)

    damage_case(truncated_kernel "its kernel is 1048576 bytes, not [0-9]+" truncate -s 1M ${folder}/kernel)
    damage_case(overwritten_initrd "its initrd has the SHA-256 [0-9a-f]+, not [0-9a-f]+"
        ${overwrite} of=${folder}/initrd)
    damage_case(overwritten_root "its root.img has the SHA-256 [0-9a-f]+, not [0-9a-f]+"
        ${overwrite} of=${folder}/root.img)
    damage_case(missing_initrd "it has no initrd" ${CMAKE_COMMAND} -E rm ${folder}/initrd)
    # What a prepare stopped while it copied leaves: a part of a file under
    # its temporary name, and no manifest yet.
    damage_case(half_made "it has no manifest: its preparing never finished"
        sh -c "head -c 1000 '${folder}/kernel' >'${folder}/.new-kernel' && rm '${folder}/manifest'")
    damage_case(manifest_without_kernel "its manifest has no kernel"
        sh -c "grep -v ' kernel$' '${folder}/manifest' >'${folder}/.edited' && mv '${folder}/.edited' '${folder}/manifest'")
endfunction()

# The first bytes of a file of the guest.
function(head out file)
    file(READ ${file} bytes LIMIT 64 HEX)
    set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

# A truncated kernel, prepared again by the next boot, which then runs a
# program; the folder whole after it, its kernel as long as before.
function(cache_heal)
    copy_prepared()
    file(SIZE ${folder}/kernel size)
    head(kernel_head ${folder}/kernel)
    execute_process(COMMAND truncate -s 1M ${folder}/kernel)
    runner(boot boot)
    expect_runner(boot 0 "kernel-run: the guest cache folder ${folder_pattern} is damaged: its kernel is 1048576 bytes, not ${size}; preparing it again\n")
    runner(run run /bin/sh -c "exit 3")
    runner(poweroff poweroff)
    expect_runner(run 3 "")
    runner(check check)
    expect_runner(check 0 "")
    file(SIZE ${folder}/kernel healed_size)
    head(healed_head ${folder}/kernel)
    if(NOT healed_size EQUAL size OR NOT healed_head STREQUAL kernel_head)
        wrong("the kernel prepared again is ${healed_size} bytes beginning ${healed_head}, not ${size} bytes "
            "beginning ${kernel_head} as before")
    endif()
endfunction()
