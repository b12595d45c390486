# The release files: for Linux a .deb and a .tar.gz, for Windows a .zip,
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

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME envdump-${PROJECT_VERSION}-windows-${envdump_target_arch})
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
    # Debian's name for the target's architecture, also in the .tar.gz's name.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${envdump_target_arch})
    set(CPACK_GENERATOR DEB TGZ)
    set(envdump_tarball_name envdump-${PROJECT_VERSION}-linux-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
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
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_project_config.cmake.in cpack_project_config.cmake @ONLY)
include(CPack)
