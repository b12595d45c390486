# The list of the Windows builds in the zip's README.txt, from the table
# of targets: each build's zip and its field `audience`, wrapped to 72
# columns, with CR LF line ends, as the zip's texts have, into `out`.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

function(envdump_windows_builds out version)
    envdump_targets(names os=windows)
    set(text "")
    foreach(name IN LISTS names)
        envdump_target(${name})
        set(line "  envdump-${version}-${name}.zip ")
        string(REPLACE " " ";" words "${envdump_target_audience}.")
        foreach(word IN LISTS words)
            string(LENGTH "${line} ${word}" length)
            if(length GREATER 72)
                string(APPEND text "${line}\r\n")
                set(line "     ")
            endif()
            string(APPEND line " ${word}")
        endforeach()
        string(APPEND text "${line}\r\n")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
