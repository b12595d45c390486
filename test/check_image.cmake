# Checks the container image that packaging/image wrote into DIST against
# the table of targets and the .tar.gz files beside it, in a new folder
# STAGE (which the VMs see, since it is in the build folder):
# - the index holds one image per Linux target, in the table's order, for
#   its platform, and every blob is what its digest says;
# - every member of the tar, and each image's config and history, is dated
#   like the packages, the latter against the changelog read a second way;
# - each image's config has the platform, the entrypoint /envdump, no Env
#   and the version's label, and its one layer holds only envdump, 0755,
#   0/0, the same bytes as that target's .tar.gz program;
# - each image's program lists an exact environment on its own kind of
#   machine, natively or under the target's kernel (runners/kernel-run);
# - podman runs the image of this machine with entries given with -e, and
#   a user's image made FROM scratch with COPY --from= it.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/runners.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/release.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/check_common.cmake)

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/layout)
envdump_release_image(image_name ${VERSION})
set(image ${DIST}/${image_name})
run(tar -xf ${image} -C ${STAGE}/layout)
# Every member of the tar dated like the packages.
release_epoch(epoch)
execute_process(COMMAND date -u -d @${epoch} "+%Y-%m-%d %H:%M:%S" OUTPUT_VARIABLE stamp
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND tar --full-time --utc -tvf ${image} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[0-9]+-[0-9]+-[0-9]+ [0-9:]+" times "${listing}")
list(REMOVE_DUPLICATES times)
if(NOT times STREQUAL stamp)
    message(FATAL_ERROR "the image's tar has members dated ${times}, not ${stamp}")
endif()
set(blobs ${STAGE}/layout/blobs/sha256)

# The same time read a second way, for the images' own records of it:
# the caller's SOURCE_DATE_EPOCH, or else the date of the changelog's top
# trailer parsed here; as RFC 3339 in UTC, formatted by CMake, which takes
# SOURCE_DATE_EPOCH for the current time, rather than by date.
function(changelog_time out)
    if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
        file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../packaging/deb/changelog trailers REGEX "^ -- ")
        list(GET trailers 0 trailer)
        set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        string(JOIN "|" month_names ${months})
        if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) (${month_names}) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([+-])([0-9][0-9])([0-9][0-9])$")
            message(FATAL_ERROR "the changelog's top trailer has no date of RFC 5322's form: '${trailer}'")
        endif()
        list(FIND months ${CMAKE_MATCH_2} month)
        math(EXPR month "${month} + 1")
        set(day ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_3})
        math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
        math(EXPR clock "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
        # Days since 1970-01-01 of the proleptic Gregorian date, counted in
        # years that begin on 1 March, so that a leap day ends its year.
        if(month LESS_EQUAL 2)
            math(EXPR year "${year} - 1")
            math(EXPR month "${month} + 9")
        else()
            math(EXPR month "${month} - 3")
        endif()
        math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
        math(EXPR seconds "${days} * 86400 + ${clock} - ${offset}")
        set(ENV{SOURCE_DATE_EPOCH} ${seconds})
        string(TIMESTAMP time "%Y-%m-%dT%H:%M:%SZ" UTC)
        unset(ENV{SOURCE_DATE_EPOCH})
    else()
        string(TIMESTAMP time "%Y-%m-%dT%H:%M:%SZ" UTC)
    endif()
    set(${out} ${time} PARENT_SCOPE)
endfunction()
changelog_time(created)

# The JSON of the blob with `digest`, after checking its bytes against it.
function(read_blob digest out)
    string(REGEX REPLACE "^sha256:" "" hex "${digest}")
    file(SHA256 ${blobs}/${hex} sum)
    if(NOT sum STREQUAL hex)
        message(FATAL_ERROR "blob ${hex} has the SHA-256 ${sum}")
    endif()
    file(READ ${blobs}/${hex} json)
    set(${out} "${json}" PARENT_SCOPE)
endfunction()

# The OCI platform that the ELF program `file` runs on, told by its own
# header (class, byte order, machine, and for ARM the float ABI), into
# `out` as OS/ARCH[/VARIANT]: a second source beside the table's.
function(elf_platform file out)
    file(READ ${file} header HEX LIMIT 52)
    string(SUBSTRING "${header}" 0 8 magic)
    string(SUBSTRING "${header}" 8 2 class)
    string(SUBSTRING "${header}" 10 2 order)
    if(NOT magic STREQUAL "7f454c46")
        message(FATAL_ERROR "${file} is no ELF file")
    endif()
    # A little-endian field of `bytes` bytes at `offset` as a number.
    function(field offset bytes out)
        math(EXPR start "${offset} * 2")
        math(EXPR length "${bytes} * 2")
        string(SUBSTRING "${header}" ${start} ${length} digits)
        if(order STREQUAL "01")
            string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" digits "${digits}")
            string(REGEX REPLACE "^(..)(..)$" "\\2\\1" digits "${digits}")
        endif()
        math(EXPR value "0x${digits}")
        set(${out} ${value} PARENT_SCOPE)
    endfunction()
    field(18 2 machine)
    if(class STREQUAL "01")
        field(36 4 flags)
    else()
        field(48 4 flags)
    endif()
    set(platform "")
    # Machine numbers from elf.h; the platform names are those of the OCI
    # image index and of Go's GOARCH.
    if(machine EQUAL 62 AND class STREQUAL "02" AND order STREQUAL "01")
        set(platform linux/amd64)
    elseif(machine EQUAL 3 AND class STREQUAL "01" AND order STREQUAL "01")
        set(platform linux/386)
    elseif(machine EQUAL 183 AND class STREQUAL "02" AND order STREQUAL "01")
        set(platform linux/arm64)
    elseif(machine EQUAL 40 AND class STREQUAL "01" AND order STREQUAL "01")
        # EF_ARM_ABI_FLOAT_HARD is Debian's armhf, ARMv7; EF_ARM_ABI_FLOAT_SOFT
        # its armel, ARMv5.
        math(EXPR hard "${flags} & 0x400")
        math(EXPR soft "${flags} & 0x200")
        if(hard AND NOT soft)
            set(platform linux/arm/v7)
        elseif(soft AND NOT hard)
            set(platform linux/arm/v5)
        endif()
    elseif(machine EQUAL 21 AND class STREQUAL "02" AND order STREQUAL "01")
        set(platform linux/ppc64le)
    elseif(machine EQUAL 22 AND class STREQUAL "02" AND order STREQUAL "02")
        set(platform linux/s390x)
    elseif(machine EQUAL 8 AND class STREQUAL "02" AND order STREQUAL "01")
        set(platform linux/mips64le)
    elseif(machine EQUAL 243 AND class STREQUAL "02" AND order STREQUAL "01")
        set(platform linux/riscv64)
    endif()
    if(platform STREQUAL "")
        message(FATAL_ERROR "${file}: no OCI platform known for ELF machine ${machine}, class ${class}, "
            "byte order ${order}, flags ${flags}")
    endif()
    set(${out} ${platform} PARENT_SCOPE)
endfunction()

# Fails unless the JSON object `json` has the OS, architecture and variant
# of `platform` (no variant where it has none).
function(check_platform what json platform)
    string(REPLACE "/" ";" parts "${platform}")
    list(APPEND parts "")
    list(GET parts 0 os)
    list(GET parts 1 architecture)
    list(GET parts 2 variant)
    foreach(field IN ITEMS os architecture variant)
        string(JSON value ERROR_VARIABLE missing GET "${json}" ${field})
        if(missing)
            set(value "")
        endif()
        if(NOT value STREQUAL "${${field}}")
            message(FATAL_ERROR "${what} has ${field} '${value}', its program is for ${platform}")
        endif()
    endforeach()
endfunction()

file(READ ${STAGE}/layout/index.json top)
string(JSON index_digest GET "${top}" manifests 0 digest)
string(JSON tag GET "${top}" manifests 0 annotations org.opencontainers.image.ref.name)
if(NOT tag STREQUAL VERSION)
    message(FATAL_ERROR "the layout's image is named '${tag}', not '${VERSION}'")
endif()
read_blob(${index_digest} index)
string(JSON count LENGTH "${index}" manifests)

envdump_targets(linux_targets os=linux)
list(LENGTH linux_targets expected_count)
if(NOT count EQUAL expected_count)
    message(FATAL_ERROR "the index holds ${count} images, the table has ${expected_count} Linux targets")
endif()

set(native_image "")
set(platforms "")
foreach(name IN LISTS linux_targets)
    list(FIND linux_targets ${name} i)
    envdump_target(${name})
    string(JSON entry GET "${index}" manifests ${i})
    string(JSON manifest_digest GET "${entry}" digest)
    read_blob(${manifest_digest} manifest)
    string(JSON layers LENGTH "${manifest}" layers)
    if(NOT layers EQUAL 1)
        message(FATAL_ERROR "${name}'s image has ${layers} layers")
    endif()
    string(JSON config_digest GET "${manifest}" config digest)
    read_blob(${config_digest} config)
    string(JSON entrypoint GET "${config}" config Entrypoint)
    string(JSON env ERROR_VARIABLE no_env GET "${config}" config Env)
    string(JSON version GET "${config}" config Labels org.opencontainers.image.version)
    string(REGEX REPLACE "[ \n]" "" entrypoint "${entrypoint}")
    if(NOT entrypoint STREQUAL "[\"/envdump\"]" OR NOT no_env OR NOT version STREQUAL VERSION)
        message(FATAL_ERROR "${name}'s config: Entrypoint ${entrypoint}, Env '${env}', version '${version}'")
    endif()
    # Its creation, and each step of its history, at the changelog's time.
    string(JSON time GET "${config}" created)
    set(times ${time})
    string(JSON steps LENGTH "${config}" history)
    foreach(step RANGE 1 ${steps})
        math(EXPR step "${step} - 1")
        string(JSON time GET "${config}" history ${step} created)
        list(APPEND times ${time})
    endforeach()
    list(REMOVE_DUPLICATES times)
    if(NOT times STREQUAL created)
        message(FATAL_ERROR "${name}'s config records the times ${times}, not ${created}")
    endif()

    # The layer: envdump alone, the .tar.gz's program.
    string(JSON layer_digest GET "${manifest}" layers 0 digest)
    read_blob(${layer_digest} ignored)
    string(REGEX REPLACE "^sha256:" "" layer "${layer_digest}")
    execute_process(COMMAND tar -tvzf ${blobs}/${layer} --numeric-owner OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    if(NOT listing MATCHES "^-rwxr-xr-x 0/0 +[0-9]+ [^\n]+ envdump\n$")
        message(FATAL_ERROR "${name}'s layer holds\n${listing}")
    endif()
    set(root ${STAGE}/${name})
    file(MAKE_DIRECTORY ${root}/tar_gz)
    run(tar -xzf ${blobs}/${layer} -C ${root})
    envdump_release_files(files ${name} ${VERSION})
    string(REGEX REPLACE "\\.tar\\.gz$" "" tarball ${files_tar_gz})
    run(tar -xzf ${DIST}/${files_tar_gz} -C ${root}/tar_gz ${tarball}/envdump)
    run(${CMAKE_COMMAND} -E compare_files ${root}/envdump ${root}/tar_gz/${tarball}/envdump)

    # The index's entry and the image's config name the platform that the
    # program is for, as does the table; no two images share one.
    elf_platform(${root}/envdump platform)
    string(JSON entry_platform GET "${entry}" platform)
    check_platform("image ${i} of the index (${name})" "${entry_platform}" ${platform})
    check_platform("${name}'s config" "${config}" ${platform})
    if(NOT envdump_target_platform STREQUAL platform)
        message(FATAL_ERROR "targets.txt gives ${name} the platform ${envdump_target_platform}, its program is for ${platform}")
    endif()
    # The index's own platforms, so that two entries that say the same fail
    # even where a check above were to let one of them through.
    set(index_platform "")
    foreach(field IN ITEMS os architecture variant)
        string(JSON value ERROR_VARIABLE missing GET "${entry_platform}" ${field})
        if(NOT missing)
            string(APPEND index_platform "/${value}")
        endif()
    endforeach()
    if(index_platform IN_LIST platforms)
        message(FATAL_ERROR "two images of the index are for ${index_platform}")
    endif()
    list(APPEND platforms ${index_platform})

    # The program on its own kind of machine: a guest booted for it alone.
    envdump_runner(runner ${name} ${STAGE} ${STAGE}/guest-${name})
    set(emulator "")
    if(runner)
        set(emulator ${runner} run)
    endif()
    execute_process(COMMAND env -i "FROM_THE_IMAGE=${name}" "SECOND=two words"
        ${emulator} ${root}/envdump WORKING_DIRECTORY ${root} RESULT_VARIABLE result OUTPUT_VARIABLE listing)
    if(runner)
        execute_process(COMMAND ${runner} poweroff)
    endif()
    if(NOT result EQUAL 0 OR NOT listing STREQUAL "FROM_THE_IMAGE=${name}\nSECOND=two words\n")
        message(FATAL_ERROR "${name}'s program from the image exited ${result} and wrote '${listing}'")
    endif()
    if(name STREQUAL NATIVE_TARGET)
        set(native_image ${name})
    endif()
endforeach()
if(native_image STREQUAL "")
    message(FATAL_ERROR "the index has no image for this machine (${NATIVE_TARGET})")
endif()

# podman, with a storage of its own. Its run folder is a short path of
# its own under /tmp, since podman refuses one longer than 50 characters,
# as the build folder of a clone at most paths would give.
string(SHA256 stage_hash "${STAGE}")
string(SUBSTRING "${stage_hash}" 0 12 stage_hash)
set(runroot /tmp/envdump-podman-${stage_hash})
file(REMOVE_RECURSE ${runroot})
set(podman podman --root ${STAGE}/podman/storage --runroot ${runroot} --storage-driver vfs)
run(${podman} load --quiet --input ${image})
# podman load names the image after the layout's tag alone.
run(${podman} tag localhost/${VERSION}:latest localhost/envdump:${VERSION})

# Runs the image `name` with podman, into `out` and `status`. Without a
# network, which the program does not need. podman's default rlimits, and
# here even this process's own limit of processes, can be more than a
# sandboxed machine lets a container set ("error setting rlimits ...:
# operation not permitted"); then the run is tried again with the limit
# of processes halved until it starts, and open files at this process's own.
function(podman_run name out status)
    # This process's hard limits.
    file(READ /proc/self/limits limits)
    string(REGEX MATCH "Max processes +[0-9a-z]+ +([0-9a-z]+)" _ "${limits}")
    set(processes ${CMAKE_MATCH_1})
    string(REGEX MATCH "Max open files +[0-9a-z]+ +([0-9a-z]+)" _ "${limits}")
    set(files ${CMAKE_MATCH_1})
    if(processes STREQUAL "unlimited")
        set(processes 1048576)
    endif()
    set(limit_options)
    while(TRUE)
        execute_process(COMMAND ${podman} run --rm --network none --runtime runc ${limit_options} ${ARGN} ${name}
            RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
        if(NOT errors MATCHES "error setting rlimit" OR processes LESS 64)
            break()
        endif()
        set(limit_options --ulimit nofile=${files}:${files} --ulimit nproc=${processes}:${processes})
        math(EXPR processes "${processes} / 2")
    endwhile()
    if(NOT errors STREQUAL "")
        message(STATUS "podman run ${name}: ${errors}")
    endif()
    set(${out} "${listing}" PARENT_SCOPE)
    set(${status} "${result}" PARENT_SCOPE)
endfunction()

# What podman adds itself, besides what -e gives.
set(podman_names PATH TERM container HOSTNAME HOME)
# Checks that `listing` holds each of `entries` once, whole, and otherwise
# only podman's own entries.
function(check_listing what listing status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} exited ${status}")
    endif()
    set(rest "\n${listing}")
    foreach(entry IN LISTS ARGN)
        string(FIND "${rest}" "\n${entry}\n" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${what} did not list '${entry}' whole in\n${listing}")
        endif()
        string(REPLACE "\n${entry}\n" "\n" rest "${rest}")
    endforeach()
    string(REGEX REPLACE "^\n" "" rest "${rest}")
    string(REGEX REPLACE "\n$" "" rest "${rest}")
    string(REPLACE "\n" ";" rest "${rest}")
    foreach(line IN LISTS rest)
        string(REGEX MATCH "^[^=]*" line_name "${line}")
        if(NOT line_name IN_LIST podman_names)
            message(FATAL_ERROR "${what} listed '${line}', which neither podman nor -e gave")
        endif()
    endforeach()
endfunction()

# A duplicate name (podman keeps the last), a line feed and bytes above
# 0x7F in values: UTF-8 (é€), since podman hands the environment to the
# runtime in JSON and turns bytes that are not UTF-8 into U+FFFD.
string(ASCII 195 169 226 130 172 high)
set(line_feed "VALUE=one\ntwo")
podman_run(localhost/envdump:${VERSION} listing status -e ZED=1 -e ALPHA=2 -e ZED=3 -e "${line_feed}" -e "HIGH=${high}")
check_listing("podman run of the ${native_image} image" "${listing}" "${status}" ALPHA=2 ZED=3 "${line_feed}" "HIGH=${high}")

# A user's own image, with envdump copied in from this one.
file(WRITE ${STAGE}/user/Containerfile "FROM scratch
COPY --from=localhost/envdump:${VERSION} /envdump /usr/local/bin/envdump
ENTRYPOINT [\"/usr/local/bin/envdump\"]
")
run(${podman} build --quiet --pull=never --tag localhost/users-image ${STAGE}/user)
podman_run(localhost/users-image listing status -e FROM_COPY=1)
check_listing("podman run of an image with envdump copied in" "${listing}" "${status}" FROM_COPY=1)
file(REMOVE_RECURSE ${runroot})
