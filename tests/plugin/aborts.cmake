cmake_policy(VERSION 3.25)
# Runs CLI with LD_LIBRARY_PATH=LIBRARY_PATH against a plugin whose Divide
# throws: the run must end by abort after the first three lines, as
# velk-plugin(7) says.
# Run directly, so that the status is the program's own, not a wrapper's.
set(ENV{LD_LIBRARY_PATH} "${LIBRARY_PATH}")
execute_process(COMMAND "${CLI}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "exit '${rc}', printed:\n${out}${err}")
# CMake gives a signal as words, such as "Subprocess aborted".
if(NOT rc MATCHES "abort" OR NOT out STREQUAL "Add(10, 5) = 15\nSubtract(10, 5) = 5\nMultiply(10, 5) = 50\n")
  message(FATAL_ERROR "expected an abort after three lines")
endif()
