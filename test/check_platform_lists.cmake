# Every text that ships and lists the platforms lists those of the table
# of targets, no more and no fewer: the Debian changelog, which every .deb
# and .rpm holds, its Windows builds; README.md, which the .tar.gz holds,
# its table of Linux machines with their .rpm names; and the zip's
# README.txt. Other texts name no list of their own, but that table.
#
#   cmake -DSOURCE_DIR=<the checkout> -P test/check_platform_lists.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/targets.cmake)

envdump_targets(linux_targets os=linux)
set(linux)
set(rpm)
foreach(name IN LISTS linux_targets)
    envdump_target(${name})
    list(APPEND linux ${envdump_target_debian})
    list(APPEND rpm ${envdump_target_rpm})
endforeach()
# A Windows build is named by what follows "windows-" in its target's name,
# as its zip is.
envdump_targets(windows_targets os=windows)
list(TRANSFORM windows_targets REPLACE "^windows-" "" OUTPUT_VARIABLE windows)
list(SORT linux)
list(SORT rpm)
list(SORT windows)
set(wrong "")

# The names of `list`, a text such as "a, b (c) and d", sorted, into `out`.
function(names_of out list)
    string(REGEX REPLACE " *\\([^)]*\\)" "" list "${list}")
    string(REGEX REPLACE "[ \n]+" " " list "${list}")
    string(REGEX REPLACE ",? and |, " ";" list "${list}")
    list(SORT list)
    set(${out} "${list}" PARENT_SCOPE)
endfunction()

function(expect what found wanted)
    if(NOT found STREQUAL wanted)
        string(REPLACE ";" ", " found "${found}")
        string(REPLACE ";" ", " wanted "${wanted}")
        set(wrong "${wrong}${what} lists ${found}; the table has ${wanted}\n" PARENT_SCOPE)
    endif()
endfunction()

file(READ ${SOURCE_DIR}/packaging/deb/changelog changelog)
# The top entry only: what this version says.
string(REGEX REPLACE "\n -- .*" "" changelog "${changelog}")
string(REGEX MATCH "\\* Windows: ([^*]*) console programs" _ "${changelog}")
string(REGEX MATCHALL "\\(([a-z0-9]+)\\)" builds "${CMAKE_MATCH_1}")
list(TRANSFORM builds REPLACE "[()]" "")
list(SORT builds)
expect("the changelog's Windows entry" "${builds}" "${windows}")

# README.md's table of machines: each file's name, and each .rpm's, as
# `NAME` in its second and third columns.
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCHALL "\n\\| `[^`]+` \\| [^|\n]*\\| [^|\n]*" rows "${readme}")
set(found_debian)
set(found_rpm)
foreach(row IN LISTS rows)
    string(REGEX MATCH "^\n\\| `[^`]+` \\| ([^|\n]*)\\| ([^|\n]*)" _ "${row}")
    set(column_found_debian "${CMAKE_MATCH_1}")
    set(column_found_rpm "${CMAKE_MATCH_2}")
    foreach(list IN ITEMS found_debian found_rpm)
        string(REGEX MATCHALL "`[a-z0-9_]+`" names "${column_${list}}")
        list(TRANSFORM names REPLACE "`" "")
        list(APPEND ${list} ${names})
    endforeach()
endforeach()
list(SORT found_debian)
list(SORT found_rpm)
expect("README.md's table of machines" "${found_debian}" "${linux}")
expect("README.md's table's .rpm column" "${found_rpm}" "${rpm}")

file(READ ${SOURCE_DIR}/packaging/windows/README.txt zip_readme)
string(REGEX MATCHALL "envdump-@PROJECT_VERSION@-windows-[a-z0-9]+\\.zip" zips "${zip_readme}")
list(TRANSFORM zips REPLACE "^envdump-@PROJECT_VERSION@-windows-|\\.zip$" "")
list(REMOVE_DUPLICATES zips)
list(SORT zips)
expect("the zip's README.txt" "${zips}" "${windows}")

if(NOT wrong STREQUAL "")
    message(FATAL_ERROR "${wrong}")
endif()
