# Fails when CMakePresets.json is not what cmake/write_presets.cmake writes
# from targets.txt, as after a row was added without writing it again.
set(OUTPUT ${WRITTEN})
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/write_presets.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WRITTEN} ${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json
    RESULT_VARIABLE differ)
if(differ)
    message(FATAL_ERROR "CMakePresets.json is not what targets.txt gives: "
        "write it again with cmake -P cmake/write_presets.cmake")
endif()
