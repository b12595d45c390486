# Checks that the cache folder of each of sources/debian-binaries,
# sources/debian-kernel, sources/debian-busybox and
# sources/mingw-w64-sysroot changes with each input of its build, one at a
# time, and is the same again once that input is back as it was: from a
# copy of the scripts, with tools of this test's own first in PATH that
# print the version it writes, so that nothing is built.
#
#   cmake -DSOURCES=<the sources folder> -DWORK=<folder> -P test/check_source_keys.cmake
cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
set(tree ${WORK}/sources)
file(COPY ${SOURCES}/ DESTINATION ${tree})
set(tools ${WORK}/tools)
set(ENV{PATH} "${tools}:$ENV{PATH}")
set(llvm 19)
# The tools each script asks for its version.
foreach(tool IN ITEMS clang-${llvm} clang++-${llvm} llvm-ar-${llvm} llvm-ranlib-${llvm} llvm-dlltool-${llvm}
        ld.lld-${llvm} cmake riscv64-linux-gnu-gcc)
    file(WRITE ${WORK}/versions/${tool} "${tool} 1\n")
    file(WRITE ${tools}/${tool} "#!/bin/sh\ncat '${WORK}/versions/${tool}'\n")
    file(CHMOD ${tools}/${tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

# Each script: how it is run, and its inputs: the scripts it runs, the
# tools whose versions it builds with, and its arguments, each changed.
set(debian-binaries_arguments musl=1.2.3-1 riscv64 ${WORK}/cache)
set(debian-binaries_scripts debian-binaries build-folder.bash debian-source apt-sources)
set(debian-binaries_tools riscv64-linux-gnu-gcc)
set(debian-binaries_changed "musl=1.2.3-2 riscv64 ${WORK}/cache" "musl2=1.2.3-1 riscv64 ${WORK}/cache"
    "musl=1.2.3-1 arm64 ${WORK}/cache")
# The kernel's options, in the copy, as an input beside the scripts.
file(WRITE ${tree}/kernel.config "CONFIG_MMU=y\n")
set(debian-kernel_arguments linux=6.1.176-1 riscv riscv64-linux-gnu- ${tree}/kernel.config arch/riscv/boot/Image
    ${WORK}/cache)
set(debian-kernel_scripts debian-kernel build-folder.bash debian-source apt-sources kernel.config)
set(debian-kernel_tools riscv64-linux-gnu-gcc)
set(debian-kernel_changed
    "linux=6.1.176-2 riscv riscv64-linux-gnu- ${tree}/kernel.config arch/riscv/boot/Image ${WORK}/cache"
    "linux=6.1.176-1 arm64 riscv64-linux-gnu- ${tree}/kernel.config arch/riscv/boot/Image ${WORK}/cache"
    "linux=6.1.176-1 riscv riscv64-unknown-linux-gnu- ${tree}/kernel.config arch/riscv/boot/Image ${WORK}/cache"
    "linux=6.1.176-1 riscv riscv64-linux-gnu- ${tree}/kernel.config vmlinux ${WORK}/cache")
set(debian-busybox_arguments busybox=1:1.35.0-4+deb12u1 riscv64-linux-gnu- ${WORK}/cache)
set(debian-busybox_scripts debian-busybox build-folder.bash debian-source apt-sources)
set(debian-busybox_tools riscv64-linux-gnu-gcc)
set(debian-busybox_changed "busybox=1:1.35.0-4+deb12u2 riscv64-linux-gnu- ${WORK}/cache"
    "busybox=1:1.35.0-4+deb12u1 riscv64-unknown-linux-gnu- ${WORK}/cache")
set(mingw-w64-sysroot_arguments aarch64-w64-mingw32 libarm64 aarch64 ${WORK}/cache mingw-w64=10.0.0-3 llvm-toolchain-${llvm}=1:19.1.7-1)
set(mingw-w64-sysroot_scripts mingw-w64-sysroot build-folder.bash debian-source apt-sources)
set(mingw-w64-sysroot_tools clang-${llvm} llvm-ar-${llvm} ld.lld-${llvm} cmake)
set(mingw-w64-sysroot_changed
    "aarch64-w64-mingw32 libarm64 aarch64 ${WORK}/cache mingw-w64=10.0.0-4 llvm-toolchain-${llvm}=1:19.1.7-1"
    "aarch64-w64-mingw32 libarm64 aarch64 ${WORK}/cache mingw-w64=10.0.0-3 llvm-toolchain-${llvm}=1:19.1.7-2"
    "aarch64-w64-mingw32 libarm32 aarch64 ${WORK}/cache mingw-w64=10.0.0-3 llvm-toolchain-${llvm}=1:19.1.7-1"
    "aarch64-w64-mingw32 libarm64 arm ${WORK}/cache mingw-w64=10.0.0-3 llvm-toolchain-${llvm}=1:19.1.7-1")

set(wrong "")
foreach(script IN ITEMS debian-binaries debian-kernel debian-busybox mingw-w64-sysroot)
    function(folder out)
        execute_process(COMMAND ${tree}/${script} --folder ${ARGN} RESULT_VARIABLE status
            OUTPUT_VARIABLE output ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT status EQUAL 0 OR output STREQUAL "")
            message(FATAL_ERROR "${script} --folder ${ARGN}: status ${status}, printed '${output}'\n${errors}")
        endif()
        set(${out} "${output}" PARENT_SCOPE)
    endfunction()
    folder(first ${${script}_arguments})
    # Each input changed; `restore` puts it back.
    foreach(input IN LISTS ${script}_scripts ${script}_tools)
        if(input IN_LIST ${script}_scripts)
            set(file ${tree}/${input})
        else()
            set(file ${WORK}/versions/${input})
        endif()
        file(READ ${file} before)
        file(APPEND ${file} "\n")
        folder(changed ${${script}_arguments})
        file(WRITE ${file} "${before}")
        folder(back ${${script}_arguments})
        if(changed STREQUAL first OR NOT back STREQUAL first)
            string(APPEND wrong "${script}: ${input} changed gave ${changed}, back as it was ${back}, first ${first}\n")
        endif()
    endforeach()
    foreach(arguments IN LISTS ${script}_changed)
        separate_arguments(arguments UNIX_COMMAND "${arguments}")
        folder(changed ${arguments})
        if(changed STREQUAL first)
            string(APPEND wrong "${script}: ${arguments} gave the same folder as ${${script}_arguments}\n")
        endif()
    endforeach()
endforeach()
if(NOT wrong STREQUAL "")
    message(FATAL_ERROR "${wrong}")
endif()
