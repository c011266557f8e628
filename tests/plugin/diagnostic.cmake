cmake_policy(VERSION 3.25)
# Runs CLI with LD_LIBRARY_PATH=LIBRARY_PATH and checks that it fails with
# exit status 1 and one line, on standard output, or on standard error when
# STDOUT names a file that standard output goes to instead; and that this
# line, with its varying parts written as PAGE writes them (LIBRARY_PATH as
# "dir", NAME as "name", LIBRARY as "library", REASON as "reason"), is one
# of PAGE's lines as GROFF renders it. With NEEDS_NO_LIBRARY, skipped when PROBE finds a
# libvelk.so with no help, since cli would then open that one.
if(NEEDS_NO_LIBRARY)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${LIBRARY_PATH}" "${PROBE}"
    RESULT_VARIABLE probe_rc OUTPUT_QUIET)
  if(probe_rc EQUAL 0)
    message("SKIP: the loader finds a libvelk.so on its default path")
    return()
  endif()
endif()
set(redirect "")
if(DEFINED STDOUT)
  set(redirect OUTPUT_FILE "${STDOUT}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${LIBRARY_PATH}" "${CLI}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err ${redirect})
if(DEFINED STDOUT)
  set(line "${err}")
else()
  set(line "${out}")
endif()
message(STATUS "exit ${rc}, printed '${line}'")
if(NOT rc EQUAL 1 OR NOT line MATCHES "^[^\n]+\n$")
  message(FATAL_ERROR "expected exit 1 and one line; standard output:\n${out}\nstandard error:\n${err}")
endif()
string(REGEX REPLACE "\n$" "" line "${line}")
string(REPLACE "${LIBRARY_PATH}" "dir" line "${line}")
foreach(pair "NAME;name" "LIBRARY;library" "REASON;reason")
  list(GET pair 0 variable)
  list(GET pair 1 placeholder)
  if(DEFINED ${variable})
    string(REPLACE "${${variable}}" "${placeholder}" line "${line}")
  endif()
endforeach()

# Wide lines, so that no row is broken; no bold or underline.
execute_process(COMMAND "${GROFF}" -k -Kutf8 -mandoc -Tutf8 -rLL=300n -P-cbou "${PAGE}"
  OUTPUT_VARIABLE rendered COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "[ \t]+" " " rendered "${rendered}")
string(REGEX REPLACE "\n " "\n" rendered "${rendered}")
string(FIND "${rendered}" "\n${line}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no line '${line}'")
endif()
