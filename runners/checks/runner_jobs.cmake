# The runner's cases of jobs side by side: the guest runs as many at once
# as the target's field `jobs` says (JOBS), and never more.

# Runs `count` runners at once, each with the program in ARGN; whether all
# ended with 0 into `passed`, what they ended with into `results` and
# their errors into `errors`.
function(runners_at_once count)
    set(commands)
    foreach(i RANGE 1 ${count})
        list(APPEND commands COMMAND ${RUNNER} run ${ARGN})
    endforeach()
    execute_process(${commands} RESULTS_VARIABLE results ERROR_VARIABLE errors)
    string(REPEAT "0;" ${count} all_passed)
    if("${results};" STREQUAL all_passed)
        set(passed TRUE PARENT_SCOPE)
    else()
        set(passed FALSE PARENT_SCOPE)
    endif()
    set(results "${results}" PARENT_SCOPE)
    set(errors "${errors}" PARENT_SCOPE)
endfunction()

# JOBS jobs at once, each of which ends well only once all of them have
# started, so that a guest which runs fewer at once fails them.
function(runner_jobs_at_once)
    set(started ${CMAKE_CURRENT_BINARY_DIR}/jobs-at-once)
    file(REMOVE_RECURSE ${started})
    file(MAKE_DIRECTORY ${started})
    # Lines, not semicolons, which would split the CMake list. Up to 60 s
    # of the guest's uptime.
    set(wait_for_all [=[
touch "$1/$$"
read -r uptime _ </proc/uptime
until=$((${uptime%.*} + 60))
while [ "$(ls "$1" | wc -l)" -lt "$2" ]
do
    read -r uptime _ </proc/uptime
    [ "${uptime%.*}" -lt "$until" ] || exit 1
    usleep 100000
done
]=])
    runners_at_once(${JOBS} /bin/sh -c "${wait_for_all}" sh ${started} ${JOBS})
    if(NOT passed)
        wrong("${JOBS} jobs at once ended with ${results}, not all 0 (each waits up to 60 s for the others "
            "to start)\nerrors were:\n${errors}")
    endif()
endfunction()

# Twice JOBS jobs at once, each of which counts for 3 s how many of them
# are running: never more than JOBS. Each writes its count out (sync: a
# Wine guest caches the shared folder's files) before it leaves.
function(runner_jobs_at_most)
    set(place ${CMAKE_CURRENT_BINARY_DIR}/jobs-at-most)
    file(REMOVE_RECURSE ${place})
    file(MAKE_DIRECTORY ${place}/running ${place}/counts)
    # Lines, not semicolons, which would split the CMake list.
    string(CONCAT count_running "touch ${place}/running/$$\nmost=0\nfor i in $(seq 30)\ndo\n"
        "now=$(ls ${place}/running | wc -l)\n[ $now -le $most ] || most=$now\nusleep 100000\ndone\n"
        "echo $most >${place}/counts/$$\nsync\nrm ${place}/running/$$")
    math(EXPR count "${JOBS} * 2")
    runners_at_once(${count} /bin/sh -c "${count_running}")
    file(GLOB counts ${place}/counts/*)
    set(most 0)
    foreach(count_file IN LISTS counts)
        file(STRINGS ${count_file} ran)
        if(ran GREATER most)
            set(most ${ran})
        endif()
    endforeach()
    list(LENGTH counts counted)
    if(NOT passed OR NOT counted EQUAL count OR most GREATER JOBS)
        wrong("${count} jobs ended with ${results} and ${counted} counted; at most ${most} ran at once, "
            "where the guest runs ${JOBS}\nerrors were:\n${errors}")
    endif()
endfunction()
