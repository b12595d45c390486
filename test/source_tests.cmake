# The scripts that build from Debian's sources (sources/). Included by
# test/CMakeLists.txt.

# The C library that sources/debian-binaries builds, from Debian's source,
# where the archive has none: built by that script itself, whatever this
# machine has installed, in a cache of the test's own. Three builds, each
# of which, on two cores beside two busy processes and the other suites,
# can take longer than a third of one test's time-out (the three took
# more than 900 s there): three time-outs.
if(NOT envdump_target_musl_source STREQUAL "")
    add_test(NAME debian_binaries COMMAND ${CMAKE_COMMAND} -DSCRIPT=${PROJECT_SOURCE_DIR}/sources/debian-binaries
        -DSOURCE=${envdump_target_musl_source} -DARCH=${envdump_target_debian} -DREFERENCE=$<TARGET_FILE:envdump>
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/debian-binaries -P ${CMAKE_CURRENT_SOURCE_DIR}/check_debian_binaries.cmake)
    math(EXPR builds_timeout "${envdump_test_timeout} * 3")
    set_tests_properties(debian_binaries PROPERTIES TIMEOUT ${builds_timeout})
endif()

# The cache folders of the scripts that build from Debian's sources, each
# against every input of its build.
add_test(NAME source_keys COMMAND ${CMAKE_COMMAND} -DSOURCES=${PROJECT_SOURCE_DIR}/sources
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/source-keys -P ${CMAKE_CURRENT_SOURCE_DIR}/check_source_keys.cmake)
