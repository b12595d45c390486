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
#   a user's image made FROM scratch with COPY --from= it
#   (image_podman.cmake).
# ELF_PLATFORM is the elf-platform program, built for this machine.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/runners.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/release.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/check_common.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/image_podman.cmake)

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
    string(REGEX REPLACE "\\.tar\\.gz$" "" tar_gz_folder ${files_tar_gz})
    run(tar -xzf ${DIST}/${files_tar_gz} -C ${root}/tar_gz ${tar_gz_folder}/envdump)
    run(${CMAKE_COMMAND} -E compare_files ${root}/envdump ${root}/tar_gz/${tar_gz_folder}/envdump)

    # The index's entry and the image's config name the platform that the
    # program is for, as its ELF header tells it (ELF_PLATFORM, from
    # architecture.h's rows), and so does the table; no two images share one.
    execute_process(COMMAND ${ELF_PLATFORM} ${root}/envdump OUTPUT_VARIABLE platform
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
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

check_image_with_podman(${image} ${native_image})
