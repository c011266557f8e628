cmake_policy(VERSION 3.25)
# Checks greeting(3), PAGE, against its one home for each fact: its
# SYNOPSIS, rendered, is C that C_COMPILER accepts after the header (in
# INCLUDE_DIRS) with no conflicting declaration, and the read bound it
# states, the same as the header's comment (HEADER), is the library's
# (LIBRARY), as BOUND_PROBE measures it: exactly that many bytes read.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env GROFF_NO_SGR=1
    "${GROFF}" -k -Kutf8 -mandoc -Tutf8 -P-cbou -rLL=5000n "${PAGE}"
  OUTPUT_VARIABLE rendered COMMAND_ERROR_IS_FATAL ANY)

string(REGEX MATCH "\nSYNOPSIS\n(.*)\nDESCRIPTION\n" _ "${rendered}")
set(synopsis "${CMAKE_MATCH_1}")
if(NOT synopsis MATCHES "#include <greeting.h>")
  message(FATAL_ERROR "${PAGE}: no SYNOPSIS with the header:\n${rendered}")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/synopsis.c" "${synopsis}\n")
set(includes "")
foreach(dir IN LISTS INCLUDE_DIRS)
  list(APPEND includes "-I${dir}")
endforeach()
execute_process(COMMAND "${C_COMPILER}" -fsyntax-only -Werror ${includes} "${WORK_DIR}/synopsis.c"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PAGE}: the SYNOPSIS does not declare what greeting.h does:\n${synopsis}\n${out}${err}")
endif()

file(READ "${HEADER}" header)
string(REGEX REPLACE "\n[ ]*\\*" " " header "${header}")
set(bounds "")
foreach(doc page header)
  if(doc STREQUAL "page")
    set(text "${rendered}")
  else()
    set(text "${header}")
  endif()
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  if(NOT text MATCHES "[Aa]t most the first ([0-9]+) bytes of name are read")
    message(FATAL_ERROR "the ${doc} (${PAGE}, ${HEADER}) does not say how much of a name is read")
  endif()
  list(APPEND bounds ${CMAKE_MATCH_1})
endforeach()
list(GET bounds 0 bound)
list(REMOVE_DUPLICATES bounds)
if(NOT bounds STREQUAL bound)
  message(FATAL_ERROR "the page and the header give two read bounds, ${bounds}")
endif()
# The library's bound, measured once: the suite's one measure of it.
execute_process(COMMAND ${EMULATOR} "${BOUND_PROBE}" "${LIBRARY}" "${bound}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the page and the header say ${bound} bytes of a name are read: ${out}${err}")
endif()
