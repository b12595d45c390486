# Installs the .rpm RPM into a new root ROOT with rpm itself, runs the
# program from there (through EMULATOR if that is given) with an
# environment of two entries, removes the package again, and checks that
# nothing it made is left: none of its files, and no folder that the root
# did not have before. The root starts with the folders below /usr that
# every Debian system has and that the package puts files in.
cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/check_common.cmake)

file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${ROOT}/usr/bin ${ROOT}/usr/share/doc ${ROOT}/usr/share/man/man1)
# Everything in the root, less rpm's own database.
function(root_paths out)
    file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
    list(FILTER paths EXCLUDE REGEX "^var(/lib(/rpm(/.*)?)?)?$")
    list(SORT paths)
    set(${out} "${paths}" PARENT_SCOPE)
endfunction()
root_paths(before)
# The database inside the root, wherever this user's rpm keeps its own.
# --ignorearch, since the package may be for another machine's rpm.
set(rpm rpm --root ${ROOT} --dbpath /var/lib/rpm)
execute_process(COMMAND rpm -qlp ${RPM} OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" files "${files}")
if(NOT "/usr/bin/envdump" IN_LIST files)
    message(FATAL_ERROR "${RPM} holds no /usr/bin/envdump: ${files}")
endif()

run(${rpm} --nodeps --ignorearch -i ${RPM})
foreach(file IN LISTS files)
    if(NOT EXISTS ${ROOT}${file})
        message(FATAL_ERROR "rpm -i put no ${file} under ${ROOT}")
    endif()
endforeach()
execute_process(COMMAND env -i "ENVDUMP_RPM=1" "SECOND=two words" ${EMULATOR} ${ROOT}/usr/bin/envdump
    RESULT_VARIABLE result OUTPUT_VARIABLE listing)
if(NOT result EQUAL 0 OR NOT listing STREQUAL "ENVDUMP_RPM=1\nSECOND=two words\n")
    message(FATAL_ERROR "the installed envdump exited ${result} and wrote '${listing}'")
endif()

run(${rpm} -e envdump)
foreach(file IN LISTS files)
    if(EXISTS ${ROOT}${file} OR IS_SYMLINK ${ROOT}${file})
        message(FATAL_ERROR "rpm -e left ${file} under ${ROOT}")
    endif()
endforeach()
root_paths(after)
if(NOT after STREQUAL before)
    list(REMOVE_ITEM after ${before})
    message(FATAL_ERROR "rpm -e left what the root did not have before: ${after}")
endif()
