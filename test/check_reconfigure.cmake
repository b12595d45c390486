# Configures a copy of the source tree SOURCE in WORK for the target TARGET,
# edits the copy's targets.txt as CASE says, and builds again, which
# configures again: an edit that changes the target's compiler must stop
# the build with the advice to configure afresh; any other edit must not.
cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/source)
# The tree without its git folder and without the folder this build is in.
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(entry IN LISTS entries)
    string(FIND "${WORK}/" "${SOURCE}/${entry}/" holds_work)
    if(NOT entry STREQUAL ".git" AND NOT holds_work EQUAL 0)
        file(COPY ${SOURCE}/${entry} DESTINATION ${WORK}/source)
    endif()
endforeach()

set(build ${WORK}/build)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/source -B ${build}
        -DCMAKE_TOOLCHAIN_FILE=${WORK}/source/cmake/toolchain.cmake -DENVDUMP_TARGET=${TARGET} -DBUILD_TESTING=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the first configure of ${TARGET} exited ${result}:\n${output}")
endif()

# The edits, of the copy's table: the names of two sections exchanged, a
# field's value changed within the target's section, or a comment added.
file(READ ${WORK}/source/targets.txt table)
if(CASE STREQUAL "sections_swapped")
    string(REPLACE "[${TARGET}]\n" "[envdump-swapped]\n" table "${table}")
    string(REPLACE "[${OTHER}]\n" "[${TARGET}]\n" table "${table}")
    string(REPLACE "[envdump-swapped]\n" "[${OTHER}]\n" table "${table}")
    set(stops TRUE)
elseif(CASE STREQUAL "field_changed")
    string(REGEX REPLACE "(\n\\[${TARGET}\\]\n([^[]*\n)?${FIELD} +)[^\n]+" "\\1${VALUE}" edited "${table}")
    if(edited STREQUAL table)
        message(FATAL_ERROR "targets.txt has no field ${FIELD} in [${TARGET}] to change")
    endif()
    set(table "${edited}")
    set(stops TRUE)
elseif(CASE STREQUAL "comment_added")
    string(APPEND table "# A comment, which changes no target.\n")
    set(stops FALSE)
else()
    message(FATAL_ERROR "no case '${CASE}'")
endif()
file(WRITE ${WORK}/source/targets.txt "${table}")

execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target envdump
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
# CMake wraps its messages' lines.
string(REGEX REPLACE "[ \n]+" " " words "${output}")
if(stops AND (result EQUAL 0 OR NOT words MATCHES "this build folder keeps [^ ]+ from its first configure: configure it afresh"))
    message(FATAL_ERROR "after ${CASE}, the build of ${TARGET} exited ${result} without saying to configure afresh:\n${output}")
elseif(NOT stops AND NOT result EQUAL 0)
    message(FATAL_ERROR "after ${CASE}, the build of ${TARGET} exited ${result}:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})
