# The image test's runs of the image under podman (check_image.cmake).

# Runs the image `name` with the caller's podman command line `podman`,
# into `out` and `status`. Without a network, which the program does not
# need. podman's default rlimits, and here even this process's own limit of
# processes, can be more than a sandboxed machine lets a container set
# ("error setting rlimits ...: operation not permitted"); then the run is
# tried again with the limit of processes halved until it starts, and open
# files at this process's own.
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

# Loads the OCI layout `image` into a podman storage of its own, in STAGE,
# and runs its image of this machine, `native_image`, with entries given
# with -e, and a user's image made FROM scratch with COPY --from= it. The
# storage's run folder is a short path of its own under /tmp, since podman
# refuses one longer than 50 characters, as the build folder of a clone at
# most paths would give.
function(check_image_with_podman image native_image)
    string(SHA256 stage_hash "${STAGE}")
    string(SUBSTRING "${stage_hash}" 0 12 stage_hash)
    set(runroot /tmp/envdump-podman-${stage_hash})
    file(REMOVE_RECURSE ${runroot})
    set(podman podman --root ${STAGE}/podman/storage --runroot ${runroot} --storage-driver vfs)
    run(${podman} load --quiet --input ${image})
    # podman load names the image after the layout's tag alone.
    run(${podman} tag localhost/${VERSION}:latest localhost/envdump:${VERSION})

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
endfunction()
