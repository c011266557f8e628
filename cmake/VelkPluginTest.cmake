# Run by the test of velk_add_plugin_test: with CHECK, runs that
# velk-plugin-check on PLUGIN; then CLI. Both with the folder of PLUGIN
# first on LD_LIBRARY_PATH; fails unless the checker finds no error, CLI
# exits 0 after four lines, the loader opened PLUGIN itself as libvelk.so,
# and, with EXPECT, the lines are that file's. Every failure found is
# told, not only the first: a plugin the checker refuses is still run.
cmake_policy(VERSION 3.25)
get_filename_component(dir "${PLUGIN}" DIRECTORY)
set(path "${dir}")
if(NOT "$ENV{LD_LIBRARY_PATH}" STREQUAL "")
  string(APPEND path ":$ENV{LD_LIBRARY_PATH}")
endif()
# --which: an error too when velk-cli's search would open another file.
if(CHECK)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${path}" "${CHECK}" --which "${PLUGIN}"
    RESULT_VARIABLE check_rc OUTPUT_VARIABLE check_out ERROR_VARIABLE check_out)
  message(STATUS "${CHECK} --which ${PLUGIN}: ${check_rc}\n${check_out}")
  if(NOT check_rc EQUAL 0)
    list(APPEND failures "velk-plugin-check finds an error in ${PLUGIN}")
  endif()
endif()

# The loader's search, traced on standard error: each file it tries, in
# order, and the last one named libvelk.so is the one it opened.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_DEBUG_OUTPUT "LD_LIBRARY_PATH=${path}" LD_DEBUG=libs
    "${CLI}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE trace)
string(REGEX MATCHALL "trying file=[^\n]*/libvelk\\.so\n" tried "${trace}")
list(POP_BACK tried opened)
string(REGEX REPLACE "^trying file=(.*)\n$" "\\1" opened "${opened}")
message(STATUS "${CLI} opened '${opened}' and printed:\n${out}")

if(NOT rc EQUAL 0)
  list(APPEND failures "${CLI} exited ${rc}")
endif()
file(REAL_PATH "${PLUGIN}" plugin)
if(opened STREQUAL "" OR NOT EXISTS "${opened}")
  list(APPEND failures "the loader's trace names no libvelk.so it opened:\n${trace}")
else()
  file(REAL_PATH "${opened}" opened)
  if(NOT opened STREQUAL plugin)
    list(APPEND failures "the loader opened ${opened}, not ${plugin}")
  endif()
endif()
set(number "-?[0-9]+")
if(NOT out MATCHES "^Add\\(10, 5\\) = ${number}\nSubtract\\(10, 5\\) = ${number}\nMultiply\\(10, 5\\) = ${number}\nDivide\\(10, 5\\) = ${number}\n$")
  list(APPEND failures "the output is not the four lines of Add, Subtract, Multiply and Divide")
endif()
if(DEFINED EXPECT)
  file(READ "${EXPECT}" expected)
  if(NOT out STREQUAL expected)
    list(APPEND failures "the lines are not those of ${EXPECT}:\n${expected}")
  endif()
endif()
if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
