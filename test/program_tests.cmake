# The program's other builds: the UNICODE build, the guard of the static
# program against glibc's headers, and the dynamic build that valgrind
# checks. Included by test/CMakeLists.txt.

if(WIN32)
    add_dependencies(envdump_tests envdump-unicode)
    add_test(NAME unicode_build_is_identical
        COMMAND ${CMAKE_COMMAND} -E compare_files $<TARGET_FILE:envdump> $<TARGET_FILE:envdump-unicode>)
endif()

# The static program's guard against glibc's headers fires: compiled as the
# static program is, but against this compiler's glibc headers, the POSIX
# source must stop with its own error.
if(NOT WIN32)
    add_test(NAME musl_guard COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -fsyntax-only -DENVDUMP_ON_MUSL
        -I${PROJECT_SOURCE_DIR}/compat ${PROJECT_SOURCE_DIR}/compat/environment-posix.cpp)
    set_tests_properties(musl_guard PROPERTIES
        PASS_REGULAR_EXPRESSION "compiled against glibc's headers, not musl's")
endif()

# valgrind cannot follow the allocator inside a static binary, so memcheck
# runs a dynamically linked build of the same program.
if(NOT WIN32 AND NOT ENVDUMP_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
    envdump_add_listing(envdump-dynamic ${ENVDUMP_PLATFORM_SOURCES})
    find_program(VALGRIND valgrind)
    if(VALGRIND)
        # With stdout working, and with every write failing: the block is
        # released and nothing leaks on the failure path either.
        foreach(name_output_status IN ITEMS "memcheck;/dev/null;0" "memcheck_write_failure;/dev/full;1")
            list(GET name_output_status 0 name)
            list(GET name_output_status 1 output)
            list(GET name_output_status 2 status)
            add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DVALGRIND=${VALGRIND}
                -DPROGRAM=$<TARGET_FILE:envdump-dynamic> -DOUTPUT=${output} -DSTATUS=${status}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/check_memcheck.cmake)
        endforeach()
    else()
        envdump_skipped_test(memcheck valgrind)
        envdump_skipped_test(memcheck_write_failure valgrind)
    endif()
endif()
