# Every text that ships and lists the platforms lists those of the table
# of targets, no more and no fewer: README.md, which the .tar.gz holds,
# its table of Linux machines with their .rpm names, and its table of
# Windows zips with each one's field `audience`; and the zip's README.txt,
# whose list is made from the table, names no zip by hand. Other texts,
# such as the Debian changelog, name no list of their own, but README.md.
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
list(SORT linux)
list(SORT rpm)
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

# README.md's table of zips: the target of each, in the order of the
# table of targets, and what its row says of it.
string(REGEX MATCHALL "\n\\| `envdump-[0-9.]+-windows-[a-z0-9]+\\.zip` \\| [^|\n]* \\|" rows "${readme}")
set(zips)
foreach(row IN LISTS rows)
    string(REGEX MATCH "-(windows-[a-z0-9]+)\\.zip` \\| ([^|\n]*) \\|" _ "${row}")
    set(zip_target "${CMAKE_MATCH_1}")
    set(says "${CMAKE_MATCH_2}")
    list(APPEND zips ${zip_target})
    if(zip_target IN_LIST windows_targets)
        envdump_target(${zip_target})
        if(NOT says STREQUAL envdump_target_audience)
            string(APPEND wrong "README.md's row of ${zip_target} says '${says}'; its audience in the table is '${envdump_target_audience}'\n")
        endif()
    endif()
endforeach()
expect("README.md's table of zips" "${zips}" "${windows_targets}")

file(READ ${SOURCE_DIR}/packaging/windows/README.txt zip_readme)
string(REGEX MATCHALL "envdump-@PROJECT_VERSION@-windows-[a-z0-9]+\\.zip" zips "${zip_readme}")
expect("the zip's README.txt, by hand," "${zips}" "")

if(NOT wrong STREQUAL "")
    message(FATAL_ERROR "${wrong}")
endif()
