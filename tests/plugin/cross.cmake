cmake_policy(VERSION 3.25)
# A cross build for aarch64 against the kit of the tree under PREFIX,
# copied into a sysroot as the arm64 kit lies there (in
# usr/lib/aarch64-linux-gnu where the tree has a multiarch folder):
# find_package(velk) finds it through CMAKE_FIND_ROOT_PATH, velk_add_plugin builds the plugin for aarch64 with
# AARCH64_CXX, and velk_add_plugin_test, by CASE:
#
# no_emulator: no CMAKE_CROSSCOMPILING_EMULATOR: the run is skipped, with
#   its reason (ctest counts the test skipped), and the build machine's
#   default library never answers;
# host_cli: an emulator, but velk::cli the tree's own, of the build
#   machine: the test fails, saying to run velk-cli of the plugin's
#   machine.
#
# The checker (CHECK, of the build machine) judges the plugin with
# --machine, without loading it.
if(NOT AARCH64_CXX)
  message("SKIP: no aarch64-linux-gnu-g++ to cross-build with")
  return()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
set(sysroot "${WORK_DIR}/sysroot")
file(COPY "${PREFIX}/" DESTINATION "${sysroot}/usr")
file(GLOB multiarch LIST_DIRECTORIES true "${sysroot}/usr/lib/*-linux-gnu*")
foreach(folder IN LISTS multiarch)
  file(RENAME "${folder}" "${sysroot}/usr/lib/aarch64-linux-gnu")
endforeach()
set(emulator "")
set(expect "SKIP: velk-cli not run: a cross build for aarch64 without CMAKE_CROSSCOMPILING_EMULATOR")
if(CASE STREQUAL "host_cli")
  set(emulator "set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)")
  set(expect "FAIL: [^ ]*/velk-cli is for another machine than [^ ]*/libvelk\\.so, which it cannot load: run the velk-cli of the plugin's machine")
endif()
file(WRITE "${WORK_DIR}/aarch64.cmake" "set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER \"${AARCH64_CXX}\")
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH \"${sysroot}\")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
${emulator}
")
file(WRITE "${WORK_DIR}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(cross LANGUAGES CXX)
find_package(velk CONFIG REQUIRED)
enable_testing()
velk_add_plugin(plugin \"${SOURCE}\")
velk_add_plugin_test(plugin)
")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/src" -B "${WORK_DIR}/build"
    "-DCMAKE_TOOLCHAIN_FILE=${WORK_DIR}/aarch64.cmake" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    "-DVELK_PLUGIN_CHECK_PROGRAM=${CHECK}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(READ "${WORK_DIR}/build/plugin/libvelk.so" machine OFFSET 18 LIMIT 2 HEX)
if(NOT machine STREQUAL "b700")
  message(FATAL_ERROR "the plugin is not built for aarch64 (e_machine ${machine})")
endif()
execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" -V --no-tests=error WORKING_DIRECTORY "${WORK_DIR}/build"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message(STATUS "ctest: ${rc}\n${out}")
string(REGEX REPLACE "\n[0-9]+: " "\n" out "${out}")
if(CASE STREQUAL "no_emulator" AND NOT (rc EQUAL 0 AND out MATCHES "Not Run|Skipped"))
  message(FATAL_ERROR "${CASE}: the test was not skipped")
elseif(CASE STREQUAL "host_cli" AND rc EQUAL 0)
  message(FATAL_ERROR "${CASE}: the test passed")
endif()
if(NOT out MATCHES "${expect}")
  message(FATAL_ERROR "${CASE}: the verdict does not say '${expect}'")
endif()
if(out MATCHES "\nAdd\\(10, 5\\)")
  message(FATAL_ERROR "${CASE}: a velk-cli ran and printed its lines")
endif()
