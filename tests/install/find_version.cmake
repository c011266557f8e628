cmake_policy(VERSION 3.25)
# Asks CMake for greeting at version WANTED in the tree under PREFIX (a
# language is enabled, so that the multiarch library folder is searched); the
# package must be found exactly when FOUND says (a new major version is not
# compatible with the one installed).
file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(find_greeting LANGUAGES C)
find_package(greeting ${WANTED} CONFIG)
message(STATUS \"greeting_FOUND=\${greeting_FOUND}\")
")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/src" -B "${WORK_DIR}/build"
    "-DCMAKE_PREFIX_PATH=${PREFIX}" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
  OUTPUT_VARIABLE out ERROR_VARIABLE err COMMAND_ERROR_IS_FATAL ANY)
if(FOUND AND NOT out MATCHES "greeting_FOUND=1")
  message(FATAL_ERROR "find_package(greeting ${WANTED}) did not find ${PREFIX}:\n${out}${err}")
elseif(NOT FOUND AND NOT out MATCHES "greeting_FOUND=0")
  message(FATAL_ERROR "find_package(greeting ${WANTED}) accepted ${PREFIX}:\n${out}${err}")
endif()
if(NOT FOUND AND NOT err MATCHES "${PREFIX}")
  message(FATAL_ERROR "find_package(greeting ${WANTED}) never looked at ${PREFIX}:\n${err}")
endif()
