# Every text that ships and lists the platforms lists those of the table
# of targets, no more and no fewer: the Debian changelog, which every .deb
# and .rpm holds; README.md, which the .tar.gz holds; and the zip's
# README.txt.
#
#   cmake -DSOURCE_DIR=<the checkout> -P test/check_platform_lists.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/targets.cmake)

envdump_targets(linux_targets os=linux)
set(linux)
foreach(name IN LISTS linux_targets)
    envdump_target(${name})
    list(APPEND linux ${envdump_target_debian})
endforeach()
# A Windows build is named by what follows "windows-" in its target's name,
# as its zip is.
envdump_targets(windows_targets os=windows)
list(TRANSFORM windows_targets REPLACE "^windows-" "" OUTPUT_VARIABLE windows)
list(SORT linux)
list(SORT windows)
list(LENGTH linux linux_count)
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
string(REGEX MATCH "\\* Linux: [^\n]*, for ([^.]*)\\." _ "${changelog}")
names_of(found "${CMAKE_MATCH_1}")
expect("the changelog's Linux entry" "${found}" "${linux}")
string(REGEX MATCH "\\* Windows: ([^*]*) console programs" _ "${changelog}")
string(REGEX MATCHALL "\\(([a-z0-9]+)\\)" builds "${CMAKE_MATCH_1}")
list(TRANSFORM builds REPLACE "[()]" "")
list(SORT builds)
expect("the changelog's Windows entry" "${builds}" "${windows}")

file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "static file for Linux on each platform that container images are\npublished for: ([^.]*)\\." _
    "${readme}")
names_of(found "${CMAKE_MATCH_1}")
expect("README.md's first paragraph" "${found}" "${linux}")
# The table of machines: each file name as `NAME` in its second column.
string(REGEX MATCHALL "\n\\| `[^`]+` \\| [^|\n]*" rows "${readme}")
set(found)
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\n\\| `[^`]+` \\| " "" row "${row}")
    string(REGEX MATCHALL "`[a-z0-9]+`" row_names "${row}")
    list(APPEND found ${row_names})
endforeach()
list(TRANSFORM found REPLACE "`" "")
list(SORT found)
expect("README.md's table of machines" "${found}" "${linux}")
set(numbers one two three four five six seven eight nine ten eleven twelve)
math(EXPR at "${linux_count} - 1")
list(GET numbers ${at} count_word)
string(REGEX MATCHALL "all [a-z]+ Linux platforms" counts "${readme}")
foreach(said IN LISTS counts)
    if(NOT said STREQUAL "all ${count_word} Linux platforms")
        string(APPEND wrong "README.md says '${said}'; the table has ${linux_count}\n")
    endif()
endforeach()
if(NOT counts)
    string(APPEND wrong "README.md no longer says how many Linux platforms the image holds\n")
endif()

file(READ ${SOURCE_DIR}/packaging/windows/README.txt zip_readme)
string(REGEX MATCHALL "envdump-@PROJECT_VERSION@-windows-[a-z0-9]+\\.zip" zips "${zip_readme}")
list(TRANSFORM zips REPLACE "^envdump-@PROJECT_VERSION@-windows-|\\.zip$" "")
list(REMOVE_DUPLICATES zips)
list(SORT zips)
expect("the zip's README.txt" "${zips}" "${windows}")

if(NOT wrong STREQUAL "")
    message(FATAL_ERROR "${wrong}")
endif()
