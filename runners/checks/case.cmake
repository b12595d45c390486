# One case a test, for runners/check_runner.cmake and check_cache.cmake:
# the function <kind>_<CASE> runs the case CASE, or else the row named
# CASE of the table <kind>_table, where there is one; either tells each
# thing it finds wrong to wrong(). The case fails with all of them, after
# it has cleaned up behind itself, and passes where there are none.

# Adds `text` to what the case found wrong.
function(wrong text)
    set_property(GLOBAL APPEND_STRING PROPERTY case_wrong "${text}\n")
endfunction()

# Whether the row `name` of a table is the case to run: then it is run.
function(is_case out name)
    if(name STREQUAL CASE)
        set_property(GLOBAL PROPERTY case_ran TRUE)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# Runs the case CASE of `kind`; fails where it found anything wrong.
function(run_case kind)
    if(COMMAND ${kind}_${CASE})
        cmake_language(CALL ${kind}_${CASE})
    elseif(COMMAND ${kind}_table)
        cmake_language(CALL ${kind}_table)
    endif()
    get_property(ran GLOBAL PROPERTY case_ran)
    if(NOT COMMAND ${kind}_${CASE} AND NOT ran)
        message(FATAL_ERROR "no ${kind} case '${CASE}'")
    endif()
    get_property(found GLOBAL PROPERTY case_wrong)
    if(NOT "${found}" STREQUAL "")
        message(FATAL_ERROR "${CASE}:\n${found}")
    endif()
endfunction()
