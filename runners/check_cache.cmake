# Checks kernel-run's guest cache, one case a test (runners/CMakeLists.txt),
# on copies of the prepared guest in a cache of the case's own, never in
# the cache that the build's tests use:
#
#   cmake -DRUNNER=<runner and its FIELD=VALUEs> -DCASE=<name> -P runners/check_cache.cmake
#
# A damaged folder must be named, and prepared again where it can be,
# never served; a cache that cannot be written must still serve a guest
# that is whole; and the folder's name must change with each input of a
# prepared guest, and only with those.
cmake_policy(VERSION 3.25)

foreach(part IN ITEMS case cache_tools cache_damage cache_unwritable cache_key)
    include(${CMAKE_CURRENT_LIST_DIR}/checks/${part}.cmake)
endforeach()
run_case(cache)
# A case that passed leaves no copy behind: a Wine root's is hundreds of MB.
file(REMOVE_RECURSE ${work}/cache)
