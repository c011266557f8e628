cmake_policy(VERSION 3.25)
# velk_add_plugin_test made to judge: a C plugin project of its own in
# WORK_DIR, made by CASE from the sources in FIXTURES with the CMake
# package velk installed under PREFIX, is configured, built and tested by
# its own ctest, with another libvelk.so (the folder OTHER) on
# LD_LIBRARY_PATH as a machine with one installed has it. A case with a
# fault must fail that ctest with the kit's words for it; the others must
# pass.
#
# renamed: the plugin's file renamed after velk_add_plugin, so that the
#   loader finds the other libvelk.so, which prints four good lines too;
# aborts_at_exit: the four lines, then an abort as the program ends;
# negative: every result negative, which is no fault;
# c_only: a C-only project whose plugin takes Add from a library of its
#   own (ENTRY_POINTS_FROM).
set(sources "${FIXTURES}/kit")
set(project "cmake_minimum_required(VERSION 3.25)
project(kit_${CASE} LANGUAGES C)
find_package(velk CONFIG REQUIRED)
enable_testing()
")
if(CASE STREQUAL "renamed")
  string(APPEND project "velk_add_plugin(plugin \"${FIXTURES}/defines_all_four.c\")
set_target_properties(plugin PROPERTIES OUTPUT_NAME velk_renamed)
velk_add_plugin_test(plugin)
")
  set(expect "the loader opened [^ ]*/libvelk\\.so, not [^ ]*/libvelk_renamed\\.so")
elseif(CASE STREQUAL "aborts_at_exit")
  string(APPEND project "velk_add_plugin(plugin \"${sources}/aborts_at_exit.c\")
velk_add_plugin_test(plugin)
")
  set(expect "/velk-cli exited [^0 ]")
elseif(CASE STREQUAL "negative")
  string(APPEND project "velk_add_plugin(plugin \"${sources}/negative.c\")
velk_add_plugin_test(plugin)
")
  set(expect "")
elseif(CASE STREQUAL "c_only")
  string(APPEND project "add_library(adds SHARED \"${sources}/add.c\")
target_link_libraries(adds PRIVATE velk::plugin)
velk_add_plugin(plugin \"${sources}/three_of_four.c\" ENTRY_POINTS_FROM adds Add)
velk_add_plugin_test(plugin)
")
  set(expect "")
else()
  message(FATAL_ERROR "no case ${CASE}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/src/CMakeLists.txt" "${project}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/src" -B "${WORK_DIR}/build"
    "-DCMAKE_PREFIX_PATH=${PREFIX}" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "-DCMAKE_C_COMPILER=${C_COMPILER}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${OTHER}"
    "${CMAKE_CTEST_COMMAND}" --output-on-failure --no-tests=error
  WORKING_DIRECTORY "${WORK_DIR}/build" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message(STATUS "${CASE}: ctest exit ${rc}:\n${out}")
# The kit's words, whatever the width that ctest broke them to.
string(REGEX REPLACE "[ \n]+" " " out "${out}")
if(expect STREQUAL "" AND NOT rc EQUAL 0)
  message(FATAL_ERROR "${CASE}: velk_add_plugin_test fails a good plugin")
elseif(NOT expect STREQUAL "" AND rc EQUAL 0)
  message(FATAL_ERROR "${CASE}: velk_add_plugin_test passes it")
elseif(NOT expect STREQUAL "" AND NOT out MATCHES "${expect}")
  message(FATAL_ERROR "${CASE}: velk_add_plugin_test fails it, but not with '${expect}'")
endif()
