# Renders the manual page PAGE as man does for a UTF-8 terminal, with every
# groff warning on; any warning fails.
execute_process(COMMAND "${GROFF}" -k -Kutf8 -mandoc -Tutf8 -ww -z "${PAGE}"
  RESULT_VARIABLE rc ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: exit ${rc}\n${warnings}")
endif()
