# Formats PAGE with groff's man macros and all warnings on; any diagnostic fails.
execute_process(COMMAND ${GROFF} -ww -man -z ${PAGE}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "groff exited ${result}:\n${output}")
endif()
