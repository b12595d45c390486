# Runs PROGRAM under valgrind's memcheck with standard output to OUTPUT and
# checks that the program's own exit status is STATUS. Any memcheck error or
# leak exits with 99 instead, a status the program never gives. One entry
# is larger than the program's output buffer, so that a failing output
# fails during the walk and not only in the final flush.
string(REPEAT "b" 100000 large)
execute_process(COMMAND env -i A=1 B=${large} C=3 ${VALGRIND} --error-exitcode=99 --leak-check=full
        --show-leak-kinds=all --errors-for-leak-kinds=all ${PROGRAM}
    OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result ERROR_VARIABLE report)
if(NOT result STREQUAL STATUS)
    message(FATAL_ERROR "exited ${result}, expected ${STATUS}:\n${report}")
endif()
