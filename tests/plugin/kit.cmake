cmake_policy(VERSION 3.25)
# velk_add_plugin and velk_add_plugin_test made to judge: a plugin project
# of its own in WORK_DIR, made by CASE from the sources in FIXTURES with the
# CMake package velk installed under PREFIX, is configured (no build type,
# as a plain `cmake -S -B` gives; with GENERATOR, that one), built and
# tested by its own ctest, with another libvelk.so (the folder OTHER) on
# LD_LIBRARY_PATH as a machine with one installed has it. A case with a
# fault must fail that ctest with the kit's words for it (expect); the
# others must pass. Either way ctest's output must match also, where set.
# FOUR_LINES is the file of the lines a plugin that computes what its
# names say makes velk-cli print.
#
# renamed: the plugin's file renamed after velk_add_plugin, so that the
#   loader finds the other libvelk.so, which prints four good lines too;
#   the failure shows where the loader searched;
# aborts_at_exit: the four lines, then an abort as the program ends;
# aborts_in_constructor: a constructor that prints its reason and aborts;
# throws: a C++ Divide that throws, which ends velk-cli by abort after
#   three lines, with the C++ runtime's words on standard error;
# double_divide: a Divide of doubles that builds and runs (velk-cli prints
#   a number), which the checker refuses;
# negative: every result negative, which is no fault;
# c_only: a C-only project whose plugin takes Add from a library of its
#   own (ENTRY_POINTS_FROM);
# two_plugins: two plugins in one folder, each tested (one under a NAME of
#   its own) against its own lines;
# two_plugins_output_dir: the same below CMAKE_LIBRARY_OUTPUT_DIRECTORY;
# debug_info: the plugin has the debug information the checker judges
#   signatures by, though no build type asks for it;
# debug_info_gnu_warning: so too with a flag that holds "-g" but is no -g
#   option (-Wno-gnu-zero-variadic-macro-arguments) in CMAKE_C_FLAGS;
# check_flags: VELK_PLUGIN_CHECK_FLAGS, a list of two, reaches the checker
#   as two options (--help shows it in the test's output, where the two as
#   one word would be a usage error).
set(sources "${FIXTURES}/kit")
set(languages C)
set(also "")
if(CASE STREQUAL "renamed")
  set(project "velk_add_plugin(plugin \"${FIXTURES}/defines_all_four.c\")
set_target_properties(plugin PROPERTIES OUTPUT_NAME velk_renamed)
velk_add_plugin_test(plugin)
")
  set(expect "the loader opened [^ ]*/libvelk\\.so, not [^ ]*/libvelk_renamed\\.so: .* it searched: .*trying file=")
elseif(CASE STREQUAL "aborts_at_exit")
  set(project "velk_add_plugin(plugin \"${sources}/aborts_at_exit.c\")
velk_add_plugin_test(plugin)
")
  set(expect "velk-cli was killed by SIGABRT \\(status 134\\)")
elseif(CASE STREQUAL "aborts_in_constructor")
  set(project "velk_add_plugin(plugin \"${sources}/aborts_in_constructor.c\")
velk_add_plugin_test(plugin)
")
  set(expect "on standard error: velk plugin: no configuration file .*velk-cli was killed by SIGABRT \\(status 134\\)")
elseif(CASE STREQUAL "throws")
  set(languages CXX)
  set(project "velk_add_plugin(plugin \"${FIXTURES}/fixtures/throws.cpp\")
velk_add_plugin_test(plugin)
")
  set(expect "on standard error: terminate called after throwing an instance of 'std::runtime_error'.*velk-cli was killed by SIGABRT \\(status 134\\)")
elseif(CASE STREQUAL "double_divide")
  set(project "velk_add_plugin(plugin \"${sources}/double_divide.c\")
velk_add_plugin_test(plugin)
")
  set(expect "[^ ]*/libvelk\\.so: error: wrong-signature: Divide is double.* FAIL: velk-plugin-check exited 1")
elseif(CASE STREQUAL "negative")
  set(project "velk_add_plugin(plugin \"${sources}/negative.c\")
velk_add_plugin_test(plugin)
")
  set(expect "")
elseif(CASE STREQUAL "c_only")
  set(project "add_library(adds SHARED \"${sources}/add.c\")
target_link_libraries(adds PRIVATE velk::plugin)
velk_add_plugin(plugin \"${sources}/three_of_four.c\" ENTRY_POINTS_FROM adds Add)
velk_add_plugin_test(plugin)
")
  set(expect "")
elseif(CASE STREQUAL "two_plugins")
  file(READ "${FOUR_LINES}" four_lines)
  file(WRITE "${WORK_DIR}/src/four_lines.txt" "${four_lines}")
  file(WRITE "${WORK_DIR}/src/negative.txt"
    "Add(10, 5) = -15\nSubtract(10, 5) = -5\nMultiply(10, 5) = -50\nDivide(10, 5) = -2\n")
  set(project "velk_add_plugin(first \"${FIXTURES}/defines_all_four.c\")
velk_add_plugin(second \"${sources}/negative.c\")
velk_add_plugin_test(first EXPECT four_lines.txt)
velk_add_plugin_test(second NAME mine.second EXPECT negative.txt)
")
  set(expect "")
  set(also "Test #1: first [.]+ *Passed .*Test #2: mine[.]second [.]+ *Passed")
elseif(CASE STREQUAL "two_plugins_output_dir")
  # As two_plugins, with the project's own library folder: still a folder
  # a plugin.
  file(READ "${FOUR_LINES}" four_lines)
  file(WRITE "${WORK_DIR}/src/four_lines.txt" "${four_lines}")
  file(WRITE "${WORK_DIR}/src/negative.txt"
    "Add(10, 5) = -15\nSubtract(10, 5) = -5\nMultiply(10, 5) = -50\nDivide(10, 5) = -2\n")
  set(project "set(CMAKE_LIBRARY_OUTPUT_DIRECTORY \"\${CMAKE_BINARY_DIR}/lib\")
velk_add_plugin(first \"${FIXTURES}/defines_all_four.c\")
velk_add_plugin(second \"${sources}/negative.c\")
velk_add_plugin_test(first EXPECT four_lines.txt)
velk_add_plugin_test(second EXPECT negative.txt)
")
  set(expect "")
  set(also "Test #1: first [.]+ *Passed .*Test #2: second [.]+ *Passed")
elseif(CASE STREQUAL "debug_info" OR CASE STREQUAL "debug_info_gnu_warning")
  set(project "velk_add_plugin(plugin \"${FIXTURES}/defines_all_four.c\")
velk_add_plugin_test(plugin)
")
  set(expect "")
elseif(CASE STREQUAL "check_flags")
  set(project "set(VELK_PLUGIN_CHECK_FLAGS --help --version)
velk_add_plugin(plugin \"${FIXTURES}/defines_all_four.c\")
velk_add_plugin_test(plugin)
")
  set(expect "")
  set(also "velk-plugin-check --help --version --which [^ ]*/libvelk\\.so Usage: velk-plugin-check ")
else()
  message(FATAL_ERROR "no case ${CASE}")
endif()

file(WRITE "${WORK_DIR}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(kit_${CASE} LANGUAGES ${languages})
find_package(velk CONFIG REQUIRED)
enable_testing()
${project}")
set(generator "")
if(GENERATOR)
  set(generator -G "${GENERATOR}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}/build")
set(flags "")
if(CASE STREQUAL "debug_info_gnu_warning")
  set(flags -DCMAKE_C_FLAGS=-Wno-gnu-zero-variadic-macro-arguments)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" ${generator} -S "${WORK_DIR}/src" -B "${WORK_DIR}/build"
    "-DCMAKE_PREFIX_PATH=${PREFIX}" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "-DCMAKE_C_COMPILER=${C_COMPILER}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" ${flags}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
if(CASE MATCHES "^debug_info")
  # The checker's whole verdict on it: nothing, no note that the
  # signatures went unchecked.
  execute_process(COMMAND "${PREFIX}/bin/velk-plugin-check" "${WORK_DIR}/build/plugin/libvelk.so"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "${CASE}: velk-plugin-check exited ${rc}:\n${out}")
  endif()
endif()
# One test at a time, whatever CTEST_PARALLEL_LEVEL the suite runs with:
# also matches the tests' lines in their order.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${OTHER}"
    "${CMAKE_CTEST_COMMAND}" --output-on-failure --no-tests=error -V --parallel 1
  WORKING_DIRECTORY "${WORK_DIR}/build" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message(STATUS "${CASE}: ctest exit ${rc}:\n${out}")
# The kit's words, whatever the width that ctest broke them to, and with
# ctest's "<n>: " before each line of a test's output gone.
string(REGEX REPLACE "\n[0-9]+: " "\n" out "${out}")
string(REGEX REPLACE "[ \n]+" " " out "${out}")
if(expect STREQUAL "" AND NOT rc EQUAL 0)
  message(FATAL_ERROR "${CASE}: velk_add_plugin_test fails a good plugin")
elseif(NOT expect STREQUAL "" AND rc EQUAL 0)
  message(FATAL_ERROR "${CASE}: velk_add_plugin_test passes it")
elseif(NOT expect STREQUAL "" AND NOT out MATCHES "${expect}")
  message(FATAL_ERROR "${CASE}: velk_add_plugin_test fails it, but not with '${expect}'")
endif()
if(NOT also STREQUAL "" AND NOT out MATCHES "${also}")
  message(FATAL_ERROR "${CASE}: ctest's output does not match '${also}'")
endif()
