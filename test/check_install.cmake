# Installs the build in BUILD_DIR under PREFIX and checks that exactly the
# files in EXPECTED land there; RUN, if given, is an installed program that
# must list an environment of one entry, started through EMULATOR if that
# is given.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT EXPECTED)
if(NOT installed STREQUAL EXPECTED)
    message(FATAL_ERROR "installed: ${installed}\nexpected: ${EXPECTED}")
endif()

if(DEFINED RUN)
    execute_process(COMMAND env -i ENVDUMP_INSTALLED=1 ${EMULATOR} ${PREFIX}/${RUN}
        RESULT_VARIABLE result OUTPUT_VARIABLE listing)
    if(NOT result EQUAL 0 OR NOT listing STREQUAL "ENVDUMP_INSTALLED=1\n")
        message(FATAL_ERROR "installed ${RUN} exited ${result} and wrote '${listing}'")
    endif()
endif()
