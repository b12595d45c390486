# The folder where envdump keeps what it builds or fetches once and reuses:
# the guests and their kernels, the sysroots, the .debs built from Debian's
# sources. The XDG cache of the user who runs it, ${XDG_CACHE_HOME:-~/.cache},
# and in it envdump/. Included by cmake/runners.cmake; run as a script by
# .ci/run:
#
#   cmake -P cmake/cache_folder.cmake
#
# prints it.

# The folder, as the environment gives it now, into `out`.
function(envdump_cache_folder out)
    if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(${out} "$ENV{XDG_CACHE_HOME}/envdump" PARENT_SCOPE)
    else()
        set(${out} "$ENV{HOME}/.cache/envdump" PARENT_SCOPE)
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    envdump_cache_folder(folder)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${folder}")
endif()
