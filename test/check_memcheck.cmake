# Runs PROGRAM under valgrind's memcheck with standard output to OUTPUT and
# checks that the program's own exit status is STATUS. Any memcheck error or
# leak exits with 99 instead, a status the program never gives; and
# valgrind's own summary must show every block freed and no error, so that
# the verdict holds even if one of the options below is lost. One entry is
# larger than the program's output buffer, so that a failing output fails
# during the walk and not only in the final flush.
string(REPEAT "b" 100000 large)
execute_process(COMMAND env -i A=1 B=${large} C=3 ${VALGRIND} --error-exitcode=99 --leak-check=full
        --show-leak-kinds=all --errors-for-leak-kinds=all ${PROGRAM}
    OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result ERROR_VARIABLE report)
if(NOT result STREQUAL STATUS)
    message(FATAL_ERROR "exited ${result}, expected ${STATUS}:\n${report}")
endif()
foreach(summary "in use at exit: 0 bytes in 0 blocks" "ERROR SUMMARY: 0 errors from 0 contexts")
    string(FIND "${report}" "${summary}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "valgrind's report lacks \"${summary}\":\n${report}")
    endif()
endforeach()
