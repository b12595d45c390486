# Checks sources/debian-binaries itself, whatever this machine has
# installed, in a cache of this test's own: a build into an empty cache,
# a half-made folder built again, a damaged one built again, and a whole
# one only printed.
#
#   cmake -DSCRIPT=sources/debian-binaries -DSOURCE=SOURCE=VERSION -DARCH=<Debian's>
#         -DREFERENCE=<an ELF file of the target's compiler> -DWORK=<folder>
#         -P test/check_debian_binaries.cmake
#
# What must come out: each .deb's control names ARCH, the .buildinfo shows
# a cross build with Debian's cross profile where the build machine is of
# another architecture, and the C library's start file is an ELF file of
# the same class and processor as the target compiler's REFERENCE.
cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
set(cache ${WORK}/cache)
string(REGEX REPLACE "=.*" "" source_name "${SOURCE}")

function(build out)
    execute_process(COMMAND ${SCRIPT} ${ARGN} ${SOURCE} ${ARCH} ${cache} RESULT_VARIABLE status
        OUTPUT_VARIABLE output ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "debian-binaries ${ARGN} ${SOURCE} ${ARCH}: status ${status}\n${errors}")
    endif()
    set(${out} "${output}" PARENT_SCOPE)
    set(${out}_errors "${errors}" PARENT_SCOPE)
endfunction()

build(folder --folder)

# Fails unless `printed` is the folder and holds a whole build for ARCH.
function(check_build printed when)
    if(NOT printed STREQUAL folder)
        message(FATAL_ERROR "${when}: printed '${printed}', not the folder ${folder}")
    endif()
    file(GLOB left ${cache}/.tmp-*)
    if(left)
        message(FATAL_ERROR "${when}: temporary folders left in the cache: ${left}")
    endif()
    # The marker: a SHA-256 and a name a line, for every file but itself.
    file(STRINGS ${folder}/.complete lines)
    file(GLOB files RELATIVE ${folder} ${folder}/*)
    list(REMOVE_ITEM files .complete)
    list(LENGTH lines count)
    list(LENGTH files file_count)
    if(NOT count EQUAL file_count)
        message(FATAL_ERROR "${when}: the marker lists ${count} files, the folder holds ${file_count}: ${files}")
    endif()
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
            message(FATAL_ERROR "${when}: a marker line '${line}'")
        endif()
        file(SHA256 ${folder}/${CMAKE_MATCH_2} hash)
        if(NOT hash STREQUAL CMAKE_MATCH_1)
            message(FATAL_ERROR "${when}: ${CMAKE_MATCH_2} has the SHA-256 ${hash}, not the marker's ${CMAKE_MATCH_1}")
        endif()
    endforeach()
    file(GLOB debs ${folder}/*.deb)
    if(NOT debs)
        message(FATAL_ERROR "${when}: no .deb in ${folder}")
    endif()
    foreach(deb IN LISTS debs)
        execute_process(COMMAND dpkg-deb --field ${deb} Architecture OUTPUT_VARIABLE arch
            OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
        if(NOT status EQUAL 0 OR NOT arch STREQUAL ARCH)
            message(FATAL_ERROR "${when}: ${deb} is for '${arch}', not ${ARCH} (dpkg-deb: ${status})")
        endif()
    endforeach()
    file(STRINGS ${folder}/${source_name}_${version}_${ARCH}.buildinfo build_arch REGEX "^Build-Architecture: ")
    file(STRINGS ${folder}/${source_name}_${version}_${ARCH}.buildinfo profiles REGEX "^ DEB_BUILD_PROFILES=")
    if(NOT build_arch STREQUAL "Build-Architecture: ${ARCH}" AND NOT profiles MATCHES "[\" ]cross[\" ]")
        message(FATAL_ERROR "${when}: a cross build (${build_arch}) without the cross profile: '${profiles}'")
    endif()
    # crt1.o of the -dev package: its ELF header's class, byte 4, and
    # e_machine, two bytes at 18.
    file(GLOB dev ${folder}/${source_name}-dev_*.deb)
    file(REMOVE_RECURSE ${WORK}/unpacked)
    execute_process(COMMAND dpkg-deb -x ${dev} ${WORK}/unpacked)
    file(GLOB_RECURSE crt1 ${WORK}/unpacked/crt1.o)
    list(LENGTH crt1 crt1_count)
    if(NOT crt1_count EQUAL 1)
        message(FATAL_ERROR "${when}: not one crt1.o in ${dev}: ${crt1}")
    endif()
    foreach(file IN ITEMS crt1 REFERENCE)
        file(READ ${${file}} ${file}_class OFFSET 4 LIMIT 1 HEX)
        file(READ ${${file}} ${file}_machine OFFSET 18 LIMIT 2 HEX)
    endforeach()
    if(NOT crt1_class STREQUAL REFERENCE_class OR NOT crt1_machine STREQUAL REFERENCE_machine)
        message(FATAL_ERROR "${when}: ${crt1} is of ELF class ${crt1_class} for the machine ${crt1_machine} (hex), "
            "${REFERENCE} of ${REFERENCE_class} for ${REFERENCE_machine}")
    endif()
endfunction()
string(REGEX REPLACE "^[^=]*=([0-9]+:)?" "" version "${SOURCE}")

build(printed)
check_build("${printed}" "an empty cache")

# Half-made: the marker gone and a .deb cut short.
file(REMOVE ${folder}/.complete)
file(GLOB debs ${folder}/*.deb)
list(GET debs 0 deb)
file(WRITE ${deb} "not a whole .deb")
build(printed)
check_build("${printed}" "a half-made folder")

# Damaged: the marker there, a .deb cut short.
file(GLOB debs ${folder}/*.deb)
list(GET debs 0 deb)
file(WRITE ${deb} "not a whole .deb")
build(printed)
check_build("${printed}" "a damaged folder")
if(NOT printed_errors MATCHES "is not a whole build: building it again")
    message(FATAL_ERROR "a damaged folder: built again without saying so:\n${printed_errors}")
endif()

# Whole: only printed, the folder as it was, a file put in it still there.
file(WRITE ${folder}/.kept "")
build(printed)
if(NOT EXISTS ${folder}/.kept)
    message(FATAL_ERROR "a whole folder was built again")
endif()
