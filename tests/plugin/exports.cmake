cmake_policy(VERSION 3.25)
# Builds SOURCE with velk_add_plugin from the CMake package velk installed
# under PREFIX, linked to greeting from the same tree, and installs it into
# WORK_DIR/root: the installed file must export the four entry points and
# nothing else, and record no soname and no run path (the build tree's
# one, to greeting, stays behind).
file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(exports LANGUAGES CXX)
find_package(velk CONFIG REQUIRED)
find_package(greeting CONFIG REQUIRED)
velk_add_plugin(exports \"${SOURCE}\")
target_link_libraries(exports PRIVATE greeting::greeting)
install(TARGETS exports LIBRARY DESTINATION plugin)
")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/src" -B "${WORK_DIR}/build"
    "-DCMAKE_PREFIX_PATH=${PREFIX}" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_INSTALL_PREFIX=${WORK_DIR}/root"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${WORK_DIR}/build" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(plugin "${WORK_DIR}/root/plugin/libvelk.so")
execute_process(COMMAND nm -D --defined-only --format=posix "${plugin}"
  OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+\n" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^ ]+" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
if(NOT names STREQUAL "Add;Divide;Multiply;Subtract")
  message(FATAL_ERROR "${plugin} exports '${names}'")
endif()
execute_process(COMMAND readelf -dW "${plugin}" OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
if(dynamic MATCHES "\\((SONAME|RPATH|RUNPATH)\\)[^\n]*")
  message(FATAL_ERROR "${plugin} records ${CMAKE_MATCH_0}")
endif()
if(NOT dynamic MATCHES "NEEDED[^\n]*libgreeting")
  message(FATAL_ERROR "${plugin} does not need greeting, so the check of its run path shows nothing")
endif()
