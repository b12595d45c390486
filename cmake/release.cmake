# The names of the release files, the one place they are written. Included
# by cmake/packaging.cmake, which gives cpack the names, and by the checks;
# run as a script by packaging/release, packaging/image and the release's
# checks:
#
#   cmake -P cmake/release.cmake [version | source | source_folder | image | kinds | KIND]
#
# prints every file a release holds, each package followed by its .sha256,
# one a line: the source archive, each target's packages in the table's
# order, and the container image. With `version` it prints the version,
# with `source` the source archive's file, with `source_folder` the one
# folder that archive holds, with `image` the image's file, with `kinds`
# the kinds of package, one a line, and with a kind of package (KIND, one
# of those) each target that has one with its file, separated by a tab.
# A kind is named as in identifiers; its file's extension is the kind with
# its _ a dot.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

set(envdump_release_kinds deb rpm tar_gz zip)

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
    foreach(kind IN LISTS envdump_release_kinds)
        unset(file_${kind})
    endforeach()
    if(envdump_target_os STREQUAL "linux")
        set(file_deb envdump_${version}_${envdump_target_debian}.deb)
        set(file_rpm envdump-${version}-1.${envdump_target_rpm}.rpm)
        set(file_tar_gz envdump-${version}-${name}.tar.gz)
    else()
        set(file_zip envdump-${version}-${name}.zip)
    endif()
    set(all "")
    foreach(kind IN LISTS envdump_release_kinds)
        if(DEFINED file_${kind})
            set(${prefix}_${kind} ${file_${kind}} PARENT_SCOPE)
            list(APPEND all ${file_${kind}})
        endif()
    endforeach()
    set(${prefix} ${all} PARENT_SCOPE)
endfunction()

# The source archive's one folder, the source archive, and the container
# image at `version`.
function(envdump_release_source_folder out version)
    set(${out} envdump-${version} PARENT_SCOPE)
endfunction()
function(envdump_release_source out version)
    envdump_release_source_folder(folder ${version})
    set(${out} ${folder}.tar.gz PARENT_SCOPE)
endfunction()
function(envdump_release_image out version)
    set(${out} envdump-${version}-oci.tar PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    envdump_release_version(version)
    list(JOIN envdump_release_kinds " | " kinds)
    set(usage "usage: cmake -P cmake/release.cmake [version | source | source_folder | image | kinds | ${kinds}]")
    set(text "")
    if(CMAKE_ARGC GREATER 4)
        message(FATAL_ERROR "${usage}")
    elseif(CMAKE_ARGC EQUAL 4 AND CMAKE_ARGV3 STREQUAL "version")
        set(text "${version}\n")
    elseif(CMAKE_ARGC EQUAL 4 AND CMAKE_ARGV3 MATCHES "^(source|source_folder|image)$")
        cmake_language(CALL envdump_release_${CMAKE_ARGV3} file ${version})
        set(text "${file}\n")
    elseif(CMAKE_ARGC EQUAL 4 AND CMAKE_ARGV3 STREQUAL "kinds")
        list(JOIN envdump_release_kinds "\n" text)
        string(APPEND text "\n")
    elseif(CMAKE_ARGC EQUAL 4 AND CMAKE_ARGV3 IN_LIST envdump_release_kinds)
        envdump_targets(names)
        foreach(name IN LISTS names)
            envdump_release_files(files ${name} ${version})
            if(DEFINED files_${CMAKE_ARGV3})
                string(APPEND text "${name}\t${files_${CMAKE_ARGV3}}\n")
            endif()
            unset(files_${CMAKE_ARGV3})
        endforeach()
    elseif(CMAKE_ARGC EQUAL 4)
        message(FATAL_ERROR "release: no '${CMAKE_ARGV3}'; ${usage}")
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
