# Makes what a user gets from this build, in STAGE: the programs as
# `cmake --install --strip` puts them (STAGE/install) and every package of
# `cpack` unpacked (STAGE/<extension>). Checks each package against its
# .sha256 and its members, with their modes and owners, against
# EXPECTED_<extension>. The Package tests then check what it unpacked.
include(${CMAKE_CURRENT_LIST_DIR}/check_common.cmake)

# The time every archive member must have: the build's SOURCE_DATE_EPOCH,
# as cpack takes it.
release_epoch(epoch)
# A zip holds times to two seconds.
math(EXPR zip_epoch "${epoch} / 2 * 2")
foreach(format_and_seconds IN ITEMS "tar;%Y-%m-%d %H:%M:%S;${epoch}" "zip;%Y%m%d.%H%M%S;${zip_epoch}")
    list(GET format_and_seconds 0 which)
    list(GET format_and_seconds 1 format)
    list(GET format_and_seconds 2 seconds)
    execute_process(COMMAND date -u -d @${seconds} "+${format}" OUTPUT_VARIABLE ${which}_stamp
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Fails unless every time that `regex` finds in `listing` is `stamp`.
function(check_times name listing regex stamp)
    string(REGEX MATCHALL "${regex}" times "${listing}")
    if(NOT times)
        message(FATAL_ERROR "no member times found for ${name} in\n${listing}")
    endif()
    foreach(time IN LISTS times)
        string(STRIP "${time}" time)
        if(NOT time STREQUAL stamp)
            message(FATAL_ERROR "${name} has a member dated ${time}, not ${stamp}:\n${listing}")
        endif()
    endforeach()
endfunction()

file(REMOVE_RECURSE ${STAGE})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE}/install --strip)
run(cpack --config ${BUILD_DIR}/CPackConfig.cmake -B ${STAGE}/packages)
file(REMOVE_RECURSE ${STAGE}/packages/_CPack_Packages)

# Every file cpack made is a package of a kind that the release names, or
# its .sha256.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/release.cmake)
set(checked "")
file(GLOB packages ${STAGE}/packages/*)
list(FILTER packages EXCLUDE REGEX "\\.sha256$")
foreach(package IN LISTS packages)
    get_filename_component(name ${package} NAME)
    set(kind "")
    foreach(known IN LISTS envdump_release_kinds)
        string(REPLACE "_" "\\." extension ${known})
        if(name MATCHES "\\.${extension}$")
            set(kind ${known})
        endif()
    endforeach()
    if(kind STREQUAL "")
        message(FATAL_ERROR "cpack made ${name}, which is of no kind of package that cmake/release.cmake names")
    endif()
    list(APPEND checked ${kind})

    file(SHA256 ${package} sum)
    file(READ ${package}.sha256 recorded)
    if(NOT recorded STREQUAL "${sum}  ${name}\n")
        message(FATAL_ERROR "${name}.sha256 says '${recorded}', the file's SHA-256 is ${sum}")
    endif()

    set(unpacked ${STAGE}/${kind})
    file(MAKE_DIRECTORY ${unpacked})
    set(archive ${package})
    if(kind STREQUAL "deb")
        set(archive ${STAGE}/packages/data.tar)
        run(sh -c "dpkg-deb --fsys-tarfile \"$1\" > \"$2\"" sh ${package} ${archive})
    elseif(kind STREQUAL "rpm")
        set(archive ${STAGE}/packages/data.cpio)
        run(sh -c "rpm2cpio \"$1\" > \"$2\"" sh ${package} ${archive})
    endif()
    run(${CMAKE_COMMAND} -E chdir ${unpacked} ${CMAKE_COMMAND} -E tar xf ${archive})

    # Every member dated SOURCE_DATE_EPOCH.
    if(kind STREQUAL "zip")
        execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 zipinfo -T ${package} OUTPUT_VARIABLE times
            COMMAND_ERROR_IS_FATAL ANY)
        check_times(${name} "${times}" " [0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]\\.[0-9][0-9][0-9][0-9][0-9][0-9] " "${zip_stamp}")
    elseif(kind STREQUAL "rpm")
        execute_process(COMMAND rpm -qp --queryformat "[%{FILEMTIMES}\n]%{BUILDTIME}\n" ${package}
            OUTPUT_VARIABLE times ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
        check_times(${name} "${times}" "[0-9]+" "${epoch}")
    else()
        execute_process(COMMAND tar --full-time --utc -tvf ${archive} OUTPUT_VARIABLE times COMMAND_ERROR_IS_FATAL ANY)
        check_times(${name} "${times}" "[0-9]+-[0-9]+-[0-9]+ [0-9:]+" "${tar_stamp}")
    endif()
    # The file's name is what the package itself says it is, as dpkg and
    # rpm name their files (the names are written once, in
    # cmake/release.cmake); the rpm records no builder's host.
    if(kind STREQUAL "deb")
        execute_process(COMMAND dpkg-deb --showformat "\${Package}_\${Version}_\${Architecture}.deb" --show ${package}
            OUTPUT_VARIABLE own_name COMMAND_ERROR_IS_FATAL ANY)
    elseif(kind STREQUAL "rpm")
        execute_process(COMMAND rpm -qp --queryformat "%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm" ${package}
            OUTPUT_VARIABLE own_name ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND rpm -qp --queryformat "%{BUILDHOST}" ${package}
            OUTPUT_VARIABLE host ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
        if(NOT host STREQUAL "reproducible")
            message(FATAL_ERROR "${name} records the build host '${host}', not 'reproducible'")
        endif()
        execute_process(COMMAND rpm -qp --queryformat "%{LICENSE}" ${package} OUTPUT_VARIABLE license ERROR_QUIET
            COMMAND_ERROR_IS_FATAL ANY)
        if(NOT license STREQUAL "MIT")
            message(FATAL_ERROR "${name} states the license '${license}', not MIT, LICENSE's")
        endif()
        execute_process(COMMAND rpm -qp --licensefiles ${package} OUTPUT_VARIABLE licenses ERROR_QUIET
            COMMAND_ERROR_IS_FATAL ANY)
        if(NOT licenses STREQUAL "/usr/share/licenses/envdump/LICENSE\n")
            message(FATAL_ERROR "${name} marks as %license '${licenses}', not /usr/share/licenses/envdump/LICENSE")
        endif()
        # The file so marked is the project's own license text.
        run(${CMAKE_COMMAND} -E compare_files ${unpacked}/usr/share/licenses/envdump/LICENSE ${LICENSE})
    else()
        set(own_name ${name})
    endif()
    if(NOT own_name STREQUAL name)
        message(FATAL_ERROR "${name} calls itself ${own_name}")
    endif()
    # For the Package tests, which know the architecture they were compiled
    # for.
    if(kind STREQUAL "deb")
        run(sh -c "dpkg-deb --field \"$1\" Architecture > \"$2\"" sh ${package} ${STAGE}/deb.architecture)
    elseif(kind STREQUAL "rpm")
        run(sh -c "rpm -qp --queryformat '%{ARCH}\\n' \"$1\" > \"$2\"" sh ${package} ${STAGE}/rpm.architecture)
    endif()

    # Each member as its mode, owner, group and name; the owner by name where
    # the archive records one, by number otherwise.
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar tvf ${archive} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "([^ \n]+) +[0-9]+ +([^ \n]+) +([^ \n]+) +[0-9]+ +[0-9]+ +[A-Za-z]+ +[0-9:]+ +([^\n]+)"
        "\\1 \\2/\\3 \\4" members "${listing}")
    string(REGEX REPLACE "\n$" "" members "${members}")
    string(REPLACE "\n" ";" members "${members}")
    if(NOT members STREQUAL "${EXPECTED_${kind}}")
        string(REPLACE ";" "\n  " members "${members}")
        string(REPLACE ";" "\n  " expected "${EXPECTED_${kind}}")
        message(FATAL_ERROR "${name} holds\n  ${members}\nexpected\n  ${expected}")
    endif()
endforeach()

list(SORT checked)
if(NOT checked STREQUAL "${KINDS}")
    message(FATAL_ERROR "cpack made packages of kinds '${checked}', expected '${KINDS}'")
endif()
