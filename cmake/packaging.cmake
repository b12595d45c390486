# The release files: for Linux a .deb, an .rpm and a .tar.gz, for Windows a .zip,
# each with a .sha256 beside it, and each the same bytes whoever builds it
# (cmake/normalize_packages.cmake).
set(CPACK_PACKAGE_NAME envdump)
set(CPACK_PACKAGE_VENDOR "The envdump developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_project_config.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/normalize_packages.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
# This build's release files, by kind: envdump_package_deb and so on.
envdump_release_files(envdump_package ${envdump_target_name} ${PROJECT_VERSION})

# Writes the Debian changelog `debian` as an rpm %changelog into `rpm`: per
# entry, the trailer's date and author with version-1, then the bullets.
function(envdump_rpm_changelog debian rpm)
    file(STRINGS ${debian} lines)
    set(text "")
    set(items "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\)")
            set(version ${CMAKE_MATCH_1})
        elseif(line MATCHES "^  \\* (.*)")
            string(APPEND items "- ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^    (.*)")
            string(APPEND items "  ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^ -- (.+>)  ([A-Z][a-z]+), ([0-9]+) ([A-Z][a-z]+) ([0-9]+) ")
            # Tue, 22 Dec 2026 becomes Tue Dec 22 2026.
            string(APPEND text "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${version}-1\n${items}\n")
            set(items "")
        endif()
    endforeach()
    file(WRITE ${rpm} "${text}")
endfunction()

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    string(REGEX REPLACE "\\.zip$" "" CPACK_PACKAGE_FILE_NAME ${envdump_package_zip})
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${envdump_target_debian})
    set(CPACK_GENERATOR DEB RPM TGZ)
    # The .tar.gz's name without its extension is also its top folder's.
    string(REGEX REPLACE "\\.tar\\.gz$" "" envdump_tar_gz_folder ${envdump_package_tar_gz})
    set(CPACK_DEBIAN_FILE_NAME ${envdump_package_deb})
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The envdump developers <envdump@example.org>")
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_PACKAGE_DESCRIPTION "envdump lists the environment of its own process, one entry per line, in
the order the environment holds them. It sorts, filters, quotes and converts
nothing, so what it shows is exactly what a process received.")
    # A static build needs no shared libraries; a dynamic one depends on
    # whatever dpkg-shlibdeps finds.
    if(NOT ENVDUMP_STATIC)
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    endif()

    set(CPACK_RPM_PACKAGE_ARCHITECTURE ${envdump_target_rpm})
    set(CPACK_RPM_FILE_NAME ${envdump_package_rpm})
    set(CPACK_RPM_PACKAGE_LICENSE MIT)
    set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
    set(CPACK_PACKAGE_RELOCATABLE OFF)
    envdump_rpm_changelog(${PROJECT_SOURCE_DIR}/packaging/deb/changelog ${PROJECT_BINARY_DIR}/rpm-changelog)
    set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm-changelog)
    # The filesystem package owns these, and every Debian system has them.
    # Not /usr/share/licenses, which Debian lacks: the package owns it as
    # well, so that rpm -e removes it there once it is empty.
    set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
    # The package's own license text, as Fedora's packaging guidelines have
    # it.
    set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/envdump/LICENSE")
    # The same bytes whoever builds it: the build time and every file's
    # time SOURCE_DATE_EPOCH, and no build host's name. After the install
    # step only those times are set: rpmbuild's usual steps would strip
    # and compress with the build machine's tools, and the files are
    # already stripped and compressed. No build-id links, since no debug
    # files go with them. A gzip payload, which every rpm reads, also old
    # ones without zstd.
    set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_DEBIAN_PACKAGE_MAINTAINER}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define __spec_install_post find %{buildroot} -exec touch -h -d @$SOURCE_DATE_EPOCH {} +
%define _build_id_links none
%define _binary_payload w9.gzdio")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_project_config.cmake.in cpack_project_config.cmake @ONLY)
include(CPack)
