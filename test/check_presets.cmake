# Fails when CMakePresets.json is not what cmake/write_presets.cmake writes
# from targets.txt, as after a section was added without writing it again,
# or when what CMake reads from it does not give each target its own
# presets, as a fault in the writer would.
cmake_policy(VERSION 3.25)
set(OUTPUT ${WRITTEN})
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/write_presets.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WRITTEN} ${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json
    RESULT_VARIABLE differ)
if(differ)
    message(FATAL_ERROR "CMakePresets.json is not what targets.txt gives: "
        "write it again with cmake -P cmake/write_presets.cmake")
endif()

# What CMake itself reads from the file: every target has a preset of each
# kind, named after it, and each build, test and package preset of a target
# and each step of its workflow use the target's own configure preset, so
# that `cpack --preset linux-arm64` packs the arm64 build.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/targets.cmake)
envdump_targets(targets)
set(presets_file ${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json)
foreach(kind IN ITEMS configure build test package workflow)
    execute_process(COMMAND ${CMAKE_COMMAND} --list-presets=${kind}
        WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/.. OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
    foreach(target IN LISTS targets)
        if(NOT listed MATCHES "\n  \"${target}\"")
            message(FATAL_ERROR "cmake --list-presets=${kind} lists no ${target}:\n${listed}")
        endif()
    endforeach()
endforeach()
file(READ ${presets_file} json)
foreach(kind IN ITEMS build test package)
    string(JSON count LENGTH "${json}" ${kind}Presets)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON name GET "${json}" ${kind}Presets ${i} name)
        string(JSON configure ERROR_VARIABLE none GET "${json}" ${kind}Presets ${i} configurePreset)
        if(name IN_LIST targets AND NOT configure STREQUAL name)
            message(FATAL_ERROR "the ${kind} preset ${name} uses the configure preset '${configure}'")
        endif()
    endforeach()
endforeach()
string(JSON count LENGTH "${json}" workflowPresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${json}" workflowPresets ${i} name)
    string(JSON steps LENGTH "${json}" workflowPresets ${i} steps)
    math(EXPR last_step "${steps} - 1")
    foreach(j RANGE ${last_step})
        string(JSON step GET "${json}" workflowPresets ${i} steps ${j} name)
        if(name IN_LIST targets AND NOT step STREQUAL name)
            message(FATAL_ERROR "the workflow ${name} has a step of the preset '${step}'")
        endif()
    endforeach()
endforeach()
