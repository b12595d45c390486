# Formats PAGE with groff's man macros and all warnings on; any diagnostic
# fails. Then checks the page as a reader sees it: groff's own reading of
# .TH puts the source, envdump and its version, at the left of the footer,
# which must name VERSION, the project's.
execute_process(COMMAND ${GROFF} -ww -man -z ${PAGE}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "groff exited ${result}:\n${output}")
endif()
# Plain text, without overstriking for bold and underline.
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbu ${PAGE} OUTPUT_VARIABLE rendered COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "[^\n]+\n*$" footer "${rendered}")
string(REGEX REPLACE "  .*" "" source "${footer}")
if(NOT source STREQUAL "envdump ${VERSION}")
    message(FATAL_ERROR "the rendered page's footer begins with '${source}', not 'envdump ${VERSION}':\n${footer}")
endif()
