# Reads the table of targets, targets.txt at the top of the tree.

set(envdump_target_columns name triplet processor arch rpm platform multiarch musl page tests)

# The names of all targets, in the table's order, into `out`.
function(envdump_target_names out)
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../targets.txt rows REGEX "^[^#]")
    set(names)
    foreach(row IN LISTS rows)
        string(REGEX MATCH "^[^ |]+" name "${row}")
        list(APPEND names ${name})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# Sets envdump_target_<column> for the row whose `column` is `value`; stops
# with an error if the table has no such row.
function(envdump_target_by column value)
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../targets.txt rows REGEX "^[^#]")
    list(FIND envdump_target_columns ${column} wanted)
    foreach(row IN LISTS rows)
        string(REPLACE "|" ";" fields "${row}")
        list(LENGTH fields count)
        list(LENGTH envdump_target_columns expected)
        if(NOT count EQUAL expected)
            message(FATAL_ERROR "targets.txt: ${count} columns, not ${expected}, in\n  ${row}")
        endif()
        list(GET fields ${wanted} field)
        string(STRIP "${field}" field)
        if(field STREQUAL value)
            foreach(name field IN ZIP_LISTS envdump_target_columns fields)
                string(STRIP "${field}" field)
                set(envdump_target_${name} "${field}" PARENT_SCOPE)
            endforeach()
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "targets.txt has no target whose ${column} is '${value}'. "
        "Add a row for it (CONTRIBUTING.md, Targets) or build one of those it lists.")
endfunction()
