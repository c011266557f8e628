cmake_policy(VERSION 3.25)
# Builds SOURCE with velk_add_plugin from the CMake package velk installed
# under PREFIX, in a project of its own in WORK_DIR: the configure must
# succeed and the build fail, with a message that matches EXPECT.
file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(refused LANGUAGES C CXX)
find_package(velk CONFIG REQUIRED)
velk_add_plugin(refused \"${SOURCE}\")
")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/src" -B "${WORK_DIR}/build"
    "-DCMAKE_PREFIX_PATH=${PREFIX}" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# The compilers' own words, untranslated and with plain quotes.
set(ENV{LC_ALL} C)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "${SOURCE} was built")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "the build of ${SOURCE} failed, but not with '${EXPECT}'")
endif()
if(NOT "${UNEXPECTED}" STREQUAL "" AND "${out}${err}" MATCHES "${UNEXPECTED}")
  message(FATAL_ERROR "the build of ${SOURCE} failed, but also with '${UNEXPECTED}'")
endif()
