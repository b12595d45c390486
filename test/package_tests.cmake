# The packages and what a user gets from them: their files, lintian's and
# rpmlint's checks, rpm's install, the version each states, the install,
# the manual page and the container image. Included by test/CMakeLists.txt.

if(check_packages)
    set(stage test/package)
    if(WIN32)
        set(package_programs ${stage}/install/envdump.exe ${stage}/zip/envdump.exe)
        set(kinds zip)
        set(expected_zip "-rw-r--r-- 0/0 LICENSE.txt" "-rw-r--r-- 0/0 README.txt" "-rwxr-xr-x 0/0 envdump.exe")
    else()
        set(package_programs ${stage}/install/bin/envdump ${stage}/deb/usr/bin/envdump ${stage}/rpm/usr/bin/envdump
            ${stage}/tar_gz/${envdump_tar_gz_folder}/envdump)
        set(kinds deb rpm tar_gz)
        set(expected_tar_gz "drwxr-xr-x 0/0 ${envdump_tar_gz_folder}/")
        foreach(mode_and_name IN ITEMS "-rw-r--r-- LICENSE" "-rw-r--r-- README.md" "-rwxr-xr-x envdump"
                "-rw-r--r-- envdump.1")
            string(REPLACE " " " 0/0 ${envdump_tar_gz_folder}/" member "${mode_and_name}")
            list(APPEND expected_tar_gz "${member}")
        endforeach()
        set(expected_deb)
        foreach(mode_and_name IN ITEMS "drwxr-xr-x ./usr/" "drwxr-xr-x ./usr/bin/" "-rwxr-xr-x ./usr/bin/envdump"
                "drwxr-xr-x ./usr/share/" "drwxr-xr-x ./usr/share/doc/" "drwxr-xr-x ./usr/share/doc/envdump/"
                "-rw-r--r-- ./usr/share/doc/envdump/changelog.gz" "-rw-r--r-- ./usr/share/doc/envdump/copyright"
                "drwxr-xr-x ./usr/share/lintian/" "drwxr-xr-x ./usr/share/lintian/overrides/"
                "-rw-r--r-- ./usr/share/lintian/overrides/envdump" "drwxr-xr-x ./usr/share/man/"
                "drwxr-xr-x ./usr/share/man/man1/" "-rw-r--r-- ./usr/share/man/man1/envdump.1.gz")
            string(REPLACE " " " root/root " member "${mode_and_name}")
            list(APPEND expected_deb "${member}")
        endforeach()
        # rpm leaves out the directories that other packages own, and keeps
        # the license text among the licenses.
        set(expected_rpm)
        foreach(mode_and_name IN ITEMS "-rwxr-xr-x ./usr/bin/envdump" "drwxr-xr-x ./usr/share/doc/envdump"
                "-rw-r--r-- ./usr/share/doc/envdump/changelog.gz" "drwxr-xr-x ./usr/share/licenses"
                "drwxr-xr-x ./usr/share/licenses/envdump" "-rw-r--r-- ./usr/share/licenses/envdump/LICENSE"
                "-rw-r--r-- ./usr/share/man/man1/envdump.1.gz")
            string(REPLACE " " " 0/0 " member "${mode_and_name}")
            list(APPEND expected_rpm "${member}")
        endforeach()
    endif()
    add_test(NAME package COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
        -DSTAGE=${PROJECT_BINARY_DIR}/${stage} "-DKINDS=${kinds}" "-DEXPECTED_zip=${expected_zip}"
        "-DEXPECTED_tar_gz=${expected_tar_gz}" "-DEXPECTED_deb=${expected_deb}" "-DEXPECTED_rpm=${expected_rpm}"
        -P ${CMAKE_CURRENT_SOURCE_DIR}/check_package.cmake)
    set_tests_properties(package PROPERTIES FIXTURES_SETUP package)
    list(JOIN package_programs ":" package_programs)
    target_compile_definitions(envdump_tests PRIVATE ENVDUMP_PACKAGE_PROGRAMS="${package_programs}"
        ENVDUMP_PACKAGE_STAGE="${stage}")
    gtest_discover_tests(envdump_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR} TEST_FILTER "*Package*"
        PROPERTIES FIXTURES_REQUIRED package TIMEOUT ${envdump_test_timeout})
endif()

# The .deb: clean under lintian, warnings included, with the one override
# it carries.
if(check_packages AND NOT WIN32)
    find_program(LINTIAN lintian)
    if(LINTIAN)
        # lintian leaves files of its own (mldbm-elf-*) in TMPDIR: in the
        # build folder, not in the machine's.
        file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/lintian-tmp)
        add_test(NAME lintian COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${CMAKE_CURRENT_BINARY_DIR}/lintian-tmp
            ${LINTIAN} --fail-on error,warning ${PROJECT_BINARY_DIR}/${stage}/packages/${envdump_package_deb})
        set_tests_properties(lintian PROPERTIES FIXTURES_REQUIRED package)
    else()
        envdump_skipped_test(lintian lintian)
    endif()
endif()

# The .rpm: clean under rpmlint, warnings included, with the filters its
# settings justify; installed into a root of its own, run from there, and
# removed.
if(check_packages AND NOT WIN32)
    set(rpm_file ${PROJECT_BINARY_DIR}/${stage}/packages/${envdump_package_rpm})
    find_program(RPMLINT rpmlint)
    if(RPMLINT)
        add_test(NAME rpmlint COMMAND ${RPMLINT} --strict -c ${PROJECT_SOURCE_DIR}/packaging/rpm/rpmlint.toml ${rpm_file})
        set_tests_properties(rpmlint PROPERTIES FIXTURES_REQUIRED package)
    else()
        envdump_skipped_test(rpmlint rpmlint)
    endif()
    add_test(NAME rpm_install COMMAND ${CMAKE_COMMAND} -DRPM=${rpm_file}
        -DROOT=${CMAKE_CURRENT_BINARY_DIR}/rpm-root "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
        -P ${CMAKE_CURRENT_SOURCE_DIR}/check_rpm.cmake)
    set_tests_properties(rpm_install PROPERTIES FIXTURES_REQUIRED package)
endif()

# Every place that states the version states the project's.
set(version_sources -DMANPAGE=${PROJECT_SOURCE_DIR}/man/envdump.1 -DCHANGELOG=${PROJECT_SOURCE_DIR}/packaging/deb/changelog)
if(WIN32)
    list(APPEND version_sources -DRC=${PROJECT_BINARY_DIR}/envdump.rc)
elseif(check_packages)
    list(APPEND version_sources -DDEB=${PROJECT_BINARY_DIR}/${stage}/packages/${envdump_package_deb}
        -DRPM=${rpm_file})
endif()
add_test(NAME version COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} ${version_sources}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/check_version.cmake)
if(check_packages AND NOT WIN32)
    set_tests_properties(version PROPERTIES FIXTURES_REQUIRED package)
endif()

# Installing puts exactly these files under the prefix.
if(WIN32)
    set(installed "envdump.exe;README.txt;LICENSE.txt")
else()
    set(installed "bin/envdump;share/man/man1/envdump.1.gz;share/doc/envdump/changelog.gz;share/doc/envdump/copyright")
    set(run_installed -DRUN=bin/envdump)
endif()
add_test(NAME install COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-root "-DEXPECTED=${installed}" ${run_installed}
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${CMAKE_CURRENT_SOURCE_DIR}/check_install.cmake)

if(NOT WIN32)
    find_program(GROFF groff)
    if(GROFF)
        add_test(NAME manpage COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${PROJECT_SOURCE_DIR}/man/envdump.1
            -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_SOURCE_DIR}/check_manpage.cmake)
    else()
        envdump_skipped_test(manpage groff)
    endif()
endif()

# The container image of a release (packaging/release, packaging/image),
# checked when ENVDUMP_RELEASE_DIR names its folder: it needs every Linux
# target's files, which no one build makes.
set(ENVDUMP_RELEASE_DIR "" CACHE PATH "A folder of release files whose container image the image test checks")
if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
    # What the header of a program says it is for: for this build's, the
    # platform that the table gives it; a file that is no ELF one fails.
    add_executable(elf-platform elf-platform.cpp)
    add_test(NAME elf_platform COMMAND elf-platform $<TARGET_FILE:envdump>)
    set_tests_properties(elf_platform PROPERTIES PASS_REGULAR_EXPRESSION "^${envdump_target_platform}\n$")
    # Exit status 1 and the one message, nothing on standard output.
    add_test(NAME elf_platform_no_elf COMMAND sh -c "\"$0\" \"$1\" 2>&1; echo \"status $?\""
        $<TARGET_FILE:elf-platform> ${PROJECT_SOURCE_DIR}/LICENSE)
    set_tests_properties(elf_platform_no_elf PROPERTIES
        PASS_REGULAR_EXPRESSION "^[^\n]*LICENSE: [^\n]*LICENSE is not an ELF file\nstatus 1\n$")
endif()
if(ENVDUMP_RELEASE_DIR AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
    add_test(NAME image COMMAND ${CMAKE_COMMAND} -DDIST=${ENVDUMP_RELEASE_DIR} -DVERSION=${PROJECT_VERSION}
        -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/image -DNATIVE_TARGET=${envdump_target_name}
        -DENVDUMP_GUEST_CACHE=${ENVDUMP_GUEST_CACHE} -DENVDUMP_START_RUNNER=${ENVDUMP_START_RUNNER}
        -DELF_PLATFORM=$<TARGET_FILE:elf-platform> -P ${CMAKE_CURRENT_SOURCE_DIR}/check_image.cmake)
endif()
