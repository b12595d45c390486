# CI's own checks. Included by test/CMakeLists.txt.

# CI's own failure path (.ci/check-steps) where CI runs the native suite,
# and so in the source archive too: its stand-ins start a Wine server and a
# QEMU, which .ci/run must end.
if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32 AND NOT ENVDUMP_SANITIZE)
    find_program(CI_WINESERVER wineserver)
    find_program(CI_QEMU qemu-system-aarch64)
    if(CI_WINESERVER AND CI_QEMU)
        add_test(NAME ci_failure_path COMMAND ${PROJECT_SOURCE_DIR}/.ci/check-steps)
        set_tests_properties(ci_failure_path PROPERTIES TIMEOUT 600)
    else()
        envdump_skipped_test(ci_failure_path "wineserver or qemu-system-aarch64")
    endif()
endif()
