# Run by the test of velk_add_plugin_test: with CHECK, runs that
# velk-plugin-check on PLUGIN, with the options of the list CHECK_FLAGS
# before its own --which; then CLI. Both with the folder of PLUGIN first on
# LD_LIBRARY_PATH; fails unless the checker finds no error, CLI exits 0
# after four lines, the loader opened PLUGIN itself as libvelk.so, and,
# with EXPECT, the lines are that file's. Every failure found is told, not
# only the first: a plugin the checker refuses is still run. The loader's
# trace is written into the folder TRACE_DIR (by default one below the
# current folder), so that CLI's standard error is its own and the
# plugin's.
cmake_policy(VERSION 3.25)
set(failures "")
get_filename_component(dir "${PLUGIN}" DIRECTORY)
set(path "${dir}")
if(NOT "$ENV{LD_LIBRARY_PATH}" STREQUAL "")
  string(APPEND path ":$ENV{LD_LIBRARY_PATH}")
endif()
set(ENV{LD_LIBRARY_PATH} "${path}")
# --which: an error too when velk-cli's search would open another file.
if(CHECK)
  execute_process(COMMAND "${CHECK}" ${CHECK_FLAGS} --which "${PLUGIN}"
    RESULT_VARIABLE check_rc OUTPUT_VARIABLE check_out ERROR_VARIABLE check_out)
  set(shown "${CHECK}")
  foreach(flag IN LISTS CHECK_FLAGS)
    string(APPEND shown " ${flag}")
  endforeach()
  message(STATUS "${shown} --which ${PLUGIN}: ${check_rc}\n${check_out}")
  if(NOT check_rc EQUAL 0)
    string(APPEND failures "velk-plugin-check finds an error in ${PLUGIN}:\n${check_out}\n")
  endif()
endif()

# The loader's search, traced into a file of its own: each file it tries,
# in order, and the last one named libvelk.so is the one it opened. The
# program is run itself, not under a wrapper, so that a signal that ends it
# is seen as one.
if(NOT DEFINED TRACE_DIR)
  set(TRACE_DIR "${CMAKE_CURRENT_BINARY_DIR}/velk-plugin-test.trace")
endif()
file(REMOVE_RECURSE "${TRACE_DIR}")
file(MAKE_DIRECTORY "${TRACE_DIR}")
set(ENV{LD_DEBUG} libs)
set(ENV{LD_DEBUG_OUTPUT} "${TRACE_DIR}/ld")
execute_process(COMMAND "${CLI}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
unset(ENV{LD_DEBUG})
unset(ENV{LD_DEBUG_OUTPUT})
file(GLOB traces "${TRACE_DIR}/ld.*")
set(trace "")
foreach(file IN LISTS traces)
  file(READ "${file}" text)
  string(APPEND trace "${text}")
endforeach()
string(REGEX MATCHALL "trying file=[^\n]*/libvelk\\.so\n" tried "${trace}")
list(POP_BACK tried opened)
string(REGEX REPLACE "^trying file=(.*)\n$" "\\1" opened "${opened}")

# How the run ended: CMake gives an exit status as a number and a signal as
# words of its own, which are named here as the signal is.
if(rc MATCHES "^[0-9]+$")
  set(ended "exited ${rc}")
else()
  set(ended "was killed by ${rc}")
  foreach(pair "Subprocess aborted;SIGABRT" "Segmentation fault;SIGSEGV" "Subprocess killed;SIGKILL"
      "Subprocess terminated;SIGTERM" "Floating-point exception;SIGFPE" "Bus error;SIGBUS"
      "Illegal instruction;SIGILL" "User interrupt;SIGINT")
    list(GET pair 0 words)
    list(GET pair 1 signal)
    if(rc STREQUAL words)
      set(ended "was killed by ${signal} (${words})")
    endif()
  endforeach()
endif()
set(stderr "nothing on standard error")
if(NOT err STREQUAL "")
  set(stderr "on standard error:\n${err}")
endif()
message(STATUS "${CLI} ${ended}, opened '${opened}', printed:\n${out}and ${stderr}")

if(NOT rc STREQUAL "0")
  string(APPEND failures "${CLI} ${ended}, ${stderr}\n")
endif()
file(REAL_PATH "${PLUGIN}" plugin)
if(opened STREQUAL "" OR NOT EXISTS "${opened}")
  # The trace explains it: where the loader looked.
  string(APPEND failures "the loader's trace names no libvelk.so it opened:\n${trace}\n")
else()
  file(REAL_PATH "${opened}" opened)
  if(NOT opened STREQUAL plugin)
    string(REGEX MATCHALL "[^\n]*(trying file|search path)=[^\n]*\n" search "${trace}")
    string(CONCAT search ${search})
    string(APPEND failures "the loader opened ${opened}, not ${plugin}; it searched:\n${search}\n")
  endif()
endif()
set(number "-?[0-9]+")
if(NOT out MATCHES "^Add\\(10, 5\\) = ${number}\nSubtract\\(10, 5\\) = ${number}\nMultiply\\(10, 5\\) = ${number}\nDivide\\(10, 5\\) = ${number}\n$")
  string(APPEND failures "the output is not the four lines of Add, Subtract, Multiply and Divide:\n${out}\n")
endif()
if(DEFINED EXPECT)
  file(READ "${EXPECT}" expected)
  if(NOT out STREQUAL expected)
    string(APPEND failures "the lines are not those of ${EXPECT}:\n${expected}\n")
  endif()
endif()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
