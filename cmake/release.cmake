# The names of the release files, the one place they are written. Included
# by cmake/packaging.cmake, which gives cpack the names, and by the checks;
# run as a script by packaging/release, packaging/image and .ci/run:
#
#   cmake -P cmake/release.cmake [version | source | image | deb | rpm | tar_gz | zip]
#
# prints every file a release holds, each package followed by its .sha256,
# one a line: the source archive, each target's packages in the table's
# order, and the container image. With `version` it prints the version,
# with `source` the source archive's file, with `image` the image's file, and with a kind of package each target
# that has one with its file, separated by a tab.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

# The version that the top CMakeLists.txt's project() states, into `out`.
function(envdump_release_version out)
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../CMakeLists.txt line REGEX "^project\\(envdump VERSION ")
    if(NOT line MATCHES "^project\\(envdump VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)$")
        message(FATAL_ERROR "release: no version in CMakeLists.txt's project()")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# The files of the target `name` at `version`, by kind: into <prefix>_deb,
# <prefix>_rpm and <prefix>_tar_gz for a Linux target, <prefix>_zip for a
# Windows one, and all of them into <prefix>.
function(envdump_release_files prefix name version)
    envdump_target(${name})
    if(envdump_target_os STREQUAL "linux")
        set(deb envdump_${version}_${envdump_target_debian}.deb)
        set(rpm envdump-${version}-1.${envdump_target_rpm}.rpm)
        set(tar_gz envdump-${version}-${name}.tar.gz)
        set(${prefix}_deb ${deb} PARENT_SCOPE)
        set(${prefix}_rpm ${rpm} PARENT_SCOPE)
        set(${prefix}_tar_gz ${tar_gz} PARENT_SCOPE)
        set(${prefix} ${deb} ${rpm} ${tar_gz} PARENT_SCOPE)
    else()
        set(zip envdump-${version}-${name}.zip)
        set(${prefix}_zip ${zip} PARENT_SCOPE)
        set(${prefix} ${zip} PARENT_SCOPE)
    endif()
endfunction()

# The source archive and the container image at `version`.
function(envdump_release_source out version)
    set(${out} envdump-${version}.tar.gz PARENT_SCOPE)
endfunction()
function(envdump_release_image out version)
    set(${out} envdump-${version}-oci.tar PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    envdump_release_version(version)
    set(text "")
    if(CMAKE_ARGC GREATER 4)
        message(FATAL_ERROR "usage: cmake -P cmake/release.cmake [version | source | image | deb | rpm | tar_gz | zip]")
    elseif(CMAKE_ARGC EQUAL 4 AND CMAKE_ARGV3 STREQUAL "version")
        set(text "${version}\n")
    elseif(CMAKE_ARGC EQUAL 4 AND CMAKE_ARGV3 STREQUAL "source")
        envdump_release_source(source ${version})
        set(text "${source}\n")
    elseif(CMAKE_ARGC EQUAL 4 AND CMAKE_ARGV3 STREQUAL "image")
        envdump_release_image(image ${version})
        set(text "${image}\n")
    elseif(CMAKE_ARGC EQUAL 4 AND CMAKE_ARGV3 MATCHES "^(deb|rpm|tar_gz|zip)$")
        envdump_targets(names)
        foreach(name IN LISTS names)
            envdump_release_files(files ${name} ${version})
            if(DEFINED files_${CMAKE_ARGV3})
                string(APPEND text "${name}\t${files_${CMAKE_ARGV3}}\n")
            endif()
            unset(files_${CMAKE_ARGV3})
        endforeach()
    elseif(CMAKE_ARGC EQUAL 4)
        message(FATAL_ERROR "release: no '${CMAKE_ARGV3}'; usage: cmake -P cmake/release.cmake [version | source | image | deb | rpm | tar_gz | zip]")
    endif()
    if(NOT text STREQUAL "")
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${text}")
        return()
    endif()
    envdump_release_source(files ${version})
    envdump_targets(names)
    foreach(name IN LISTS names)
        envdump_release_files(target_files ${name} ${version})
        list(APPEND files ${target_files})
    endforeach()
    envdump_release_image(image ${version})
    list(APPEND files ${image})
    set(text "")
    foreach(file IN LISTS files)
        string(APPEND text "${file}\n${file}.sha256\n")
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${text}")
endif()
