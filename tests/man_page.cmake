# Checks the manual page PAGE: groff renders it as man does for a UTF-8
# terminal with every warning on, mandoc's lint finds nothing at warning
# level (style notes, such as a cross-reference to a page not installed on
# this machine, are not findings), and the rendered header names the page
# and its section, as velk-cli(1) for velk-cli.1.
execute_process(COMMAND "${GROFF}" -k -Kutf8 -mandoc -Tutf8 -ww -z "${PAGE}"
  RESULT_VARIABLE rc ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff exit ${rc}\n${warnings}")
endif()
execute_process(COMMAND "${MANDOC}" -Tlint -Wwarning "${PAGE}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE lint ERROR_VARIABLE lint_err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PAGE}: mandoc -Tlint exit ${rc}\n${lint}${lint_err}")
endif()

get_filename_component(file "${PAGE}" NAME)
string(REGEX MATCH "^(.+)\\.([0-9])$" _ "${file}")
string(TOUPPER "${CMAKE_MATCH_1}(${CMAKE_MATCH_2})" title)
execute_process(COMMAND "${GROFF}" -k -Kutf8 -mandoc -Tutf8 "${PAGE}"
  OUTPUT_VARIABLE rendered ERROR_QUIET)
string(REGEX MATCH "^[^\n]*" header "${rendered}")
string(LENGTH "${title}" n)
string(LENGTH "${header}" length)
math(EXPR tail "${length} - ${n}")
if(tail LESS n)
  set(tail 0)
endif()
string(SUBSTRING "${header}" 0 ${n} left)
string(SUBSTRING "${header}" ${tail} -1 right)
if(NOT left STREQUAL title OR NOT right STREQUAL title)
  message(FATAL_ERROR "${PAGE}: the header is '${header}', not ${title} on both sides")
endif()
