# Run by cpack after it has built the packages (CPACK_PACKAGE_FILES), before
# it copies them out and writes their checksums. Packs each again with
# standard tools, so that its bytes depend on the files alone and not on
# who builds them, where, when, in which time zone or with which umask:
# members in name order, owned by 0/0, dated SOURCE_DATE_EPOCH in UTC, and
# writable by their owner alone.
# On any failure the packages go, so that cpack has none to copy out: a
# package that was not normalized must not look like a release file.
function(fail text)
    file(REMOVE ${CPACK_PACKAGE_FILES})
    message(FATAL_ERROR "${text}")
endfunction()

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
    fail("SOURCE_DATE_EPOCH is not set")
endif()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        fail("${command}: ${result}")
    endif()
endfunction()

# Unpacks `archive` into a new directory `stage` and gives its files the
# package's time and modes; `members` is what it holds, sorted.
function(unpack archive stage members)
    file(REMOVE_RECURSE ${stage})
    file(MAKE_DIRECTORY ${stage})
    run(${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar xf ${archive})
    run(chmod -R u+rwX,go=rX ${stage})
    file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${stage} ${stage}/*)
    list(SORT files)
    foreach(path IN LISTS files)
        run(touch -h -d @${epoch} ${stage}/${path})
    endforeach()
    set(${members} ${files} PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    set(stage ${package}.normalize)
    set(normalized ${package}.normalized)
    file(REMOVE ${normalized})
    if(package MATCHES "\\.zip$")
        unpack(${package} ${stage} members)
        # -X leaves out the owner and the extra time fields, -D the folders;
        # a zip holds local times, so zip computes them in UTC.
        run(${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E env TZ=UTC0
            zip -q -X -D ${normalized} ${members})
    elseif(package MATCHES "\\.tar\\.gz$")
        unpack(${package} ${stage} members)
        file(GLOB top RELATIVE ${stage} ${stage}/*)
        execute_process(
            COMMAND tar --create --format=gnu --sort=name --numeric-owner --owner=0 --group=0
                --mtime=@${epoch} --directory=${stage} ${top}
            COMMAND gzip -9n
            OUTPUT_FILE ${normalized} RESULTS_VARIABLE results)
        if(NOT results STREQUAL "0;0")
            fail("tar | gzip for ${package}: ${results}")
        endif()
    elseif(package MATCHES "\\.deb$")
        # The tar members inside are CPack's own, already in order with
        # fixed owners; only the ar members take the builder's umask. D
        # stores them with owner 0/0, time 0 and mode 0644.
        file(REMOVE_RECURSE ${stage})
        file(MAKE_DIRECTORY ${stage})
        execute_process(COMMAND ar t ${package} OUTPUT_VARIABLE members OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            fail("ar t ${package}: ${result}")
        endif()
        string(REPLACE "\n" ";" members "${members}")
        run(${CMAKE_COMMAND} -E chdir ${stage} ar x ${package})
        run(${CMAKE_COMMAND} -E chdir ${stage} ar rcD ${normalized} ${members})
    elseif(package MATCHES "\\.rpm$")
        # rpmbuild makes it the same bytes itself (cmake/packaging.cmake).
        continue()
    else()
        fail("no way to normalize ${package}")
    endif()
    file(RENAME ${normalized} ${package})
    file(REMOVE_RECURSE ${stage})
endforeach()
