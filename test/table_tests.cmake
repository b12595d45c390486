# The table of targets: its reader, what is written from it, and what
# follows its edits. Included by test/CMakeLists.txt.

# The packages' texts that list the platforms list the table's.
add_test(NAME platform_lists COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/check_platform_lists.cmake)

# A build folder whose target's compiler the table no longer gives: after
# a triplet's edit, or two sections' names exchanged, the next build stops
# and says to configure afresh; after an edit that changes no compiler it
# builds. Each case configures a copy of the sources in a folder of its own.
if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
    foreach(name_and_options IN ITEMS
            "windows_sections_swapped;-DTARGET=windows-x64;-DCASE=sections_swapped;-DOTHER=windows-x86"
            "linux_triplet_changed;-DTARGET=linux-i386;-DCASE=field_changed;-DFIELD=triplet;-DVALUE=x86_64-linux-gnu"
            "comment_added;-DTARGET=windows-x64;-DCASE=comment_added")
        list(POP_FRONT name_and_options name)
        add_test(NAME reconfigure_${name} COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/reconfigure/${name} ${name_and_options}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/check_reconfigure.cmake)
    endforeach()
endif()

add_test(NAME presets COMMAND ${CMAKE_COMMAND} -DWRITTEN=${CMAKE_CURRENT_BINARY_DIR}/CMakePresets.json
    -P ${CMAKE_CURRENT_SOURCE_DIR}/check_presets.cmake)

# The table's reader, on the tables of test/targets_cases.cmake: a test a
# case, each the message it stops with or the table it prints.
if(NOT CMAKE_CROSSCOMPILING)
    include(${CMAKE_CURRENT_SOURCE_DIR}/targets_cases.cmake)
    string(REGEX MATCHALL "\n[a-z_]+\\|" cases "\n${targets_cases}")
    foreach(case IN LISTS cases)
        string(REGEX REPLACE "[\n|]" "" case "${case}")
        add_test(NAME targets_${case} COMMAND ${CMAKE_COMMAND} -DCASE=${case}
            -DREADER=${PROJECT_SOURCE_DIR}/cmake/targets.cmake -DWORK=${CMAKE_CURRENT_BINARY_DIR}/targets/${case}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/check_targets.cmake)
    endforeach()
endif()
