# Installs the .rpm RPM into a new root ROOT with rpm itself, runs the
# program from there (through EMULATOR if that is given) with an
# environment of two entries, removes the package again, and checks that
# none of its files is left.
cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/check_common.cmake)

file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${ROOT})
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
