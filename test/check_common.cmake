# What the check_*.cmake scripts share.

# Runs a command and stops with its output if it fails.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "${command} exited ${result}:\n${output}")
    endif()
endfunction()

# The time every release file records, into `out`: SOURCE_DATE_EPOCH as
# cpack and packaging/image take it.
function(release_epoch out)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(epoch $ENV{SOURCE_DATE_EPOCH})
    else()
        execute_process(COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../packaging/source-date-epoch
            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set(${out} ${epoch} PARENT_SCOPE)
endfunction()
