cmake_policy(VERSION 3.25)
# The kit's three routes on one table of plugins: ROUTE (make, the
# fragment's `make check`; meson, the C example's meson.build and `meson
# test`; cmake, velk_add_plugin and velk_add_plugin_test) builds the
# plugin of CASE in WORK_DIR with the tree under PREFIX (its velk-plugin.pc
# of library folder LIBDIR, written for /usr when PC_FOR_USR) and judges
# it, with another libvelk.so (the folder OTHER) on LD_LIBRARY_PATH as on
# a machine with the default one installed. Every route must give the same
# verdict, in the same words:
#
# right: the four entry points, right: passes;
# exit_in_add: Add calls exit(0), so velk-cli exits 0 with no line: fails;
# banner: a constructor prints on standard output before the four lines:
#   fails;
# foreign: the plugin's file replaced, once built, by an aarch64 build of
#   the same source (AARCH64_CC), which velk-cli's loader skips, so that
#   the other libvelk.so answers with four good lines: fails.
set(right "${FIXTURES}/defines_all_four.c")
set(source "${FIXTURES}/routes/${CASE}.c")
if(CASE STREQUAL "right" OR CASE STREQUAL "foreign")
  set(source "${right}")
endif()
set(expect "")
if(CASE STREQUAL "exit_in_add" OR CASE STREQUAL "banner")
  set(expect "velk-plugin-verdict: FAIL: the output is not the 4 lines of Add, Subtract, Multiply and Divide and nothing else")
elseif(CASE STREQUAL "foreign")
  set(expect "velk-plugin-verdict: FAIL: [^ ]*/velk-cli is for another machine than [^ ]*/libvelk\\.so")
  if(NOT AARCH64_CC)
    message("SKIP: no aarch64-linux-gnu-gcc to build the foreign plugin with")
    return()
  endif()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
include(${CMAKE_CURRENT_LIST_DIR}/../support/installed_kit.cmake)
velk_installed_kit()
set(ENV{LC_ALL} C)
# Meson runs pkg-config itself, and make as told: one of the same options.
list(JOIN pkg_config "\" \"" wrapped)
file(WRITE "${WORK_DIR}/bin/pkg-config" "#!/bin/sh\nexec \"${wrapped}\" \"$@\"\n")
file(CHMOD "${WORK_DIR}/bin/pkg-config" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{PKG_CONFIG} "${WORK_DIR}/bin/pkg-config")

# Replaces the built plugin with the aarch64 one, for the foreign case.
function(make_foreign plugin)
  if(CASE STREQUAL "foreign")
    execute_process(COMMAND "${AARCH64_CC}" -shared -fPIC -nostdlib "-I${PREFIX}/include" "${right}"
        -o "${plugin}"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endfunction()

set(src "${WORK_DIR}/src")
file(MAKE_DIRECTORY "${src}")
configure_file("${source}" "${src}/velk.c" COPYONLY)
if(ROUTE STREQUAL "make")
  file(WRITE "${src}/Makefile" "VELK_SOURCES = velk.c
include $(shell $(PKG_CONFIG) --variable=makefile velk-plugin)
")
  set(make make -C "${src}" "PKG_CONFIG=${WORK_DIR}/bin/pkg-config" "CC=${C_COMPILER}")
  execute_process(COMMAND ${make} COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
  make_foreign("${src}/libvelk.so")
  set(judge ${make} check)
elseif(ROUTE STREQUAL "meson")
  cmake_path(GET MESON_BUILD PARENT_PATH meson_dir)
  configure_file("${MESON_BUILD}" "${src}/meson.build" COPYONLY)
  configure_file("${meson_dir}/meson_options.txt" "${src}/meson_options.txt" COPYONLY)
  execute_process(COMMAND "${MESON}" setup "${WORK_DIR}/build" "${src}" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${MESON}" compile -C "${WORK_DIR}/build" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  make_foreign("${WORK_DIR}/build/libvelk.so")
  set(judge "${MESON}" test -C "${WORK_DIR}/build" --no-rebuild --print-errorlogs)
elseif(ROUTE STREQUAL "cmake")
  file(WRITE "${src}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(route_${CASE} LANGUAGES C)
find_package(velk CONFIG REQUIRED)
enable_testing()
velk_add_plugin(plugin velk.c)
velk_add_plugin_test(plugin)
")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${src}" -B "${WORK_DIR}/build" "-DCMAKE_PREFIX_PATH=${PREFIX}"
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "-DCMAKE_C_COMPILER=${C_COMPILER}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  make_foreign("${WORK_DIR}/build/plugin/libvelk.so")
  set(judge "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK_DIR}/build" --output-on-failure --no-tests=error)
else()
  message(FATAL_ERROR "no route ${ROUTE}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${OTHER}" ${judge}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message(STATUS "${ROUTE} ${CASE}: exit ${rc}:\n${out}")
if(expect STREQUAL "" AND NOT rc EQUAL 0)
  message(FATAL_ERROR "${ROUTE} fails the right plugin")
elseif(NOT expect STREQUAL "" AND rc EQUAL 0)
  message(FATAL_ERROR "${ROUTE} passes the ${CASE} plugin")
elseif(NOT out MATCHES "${expect}")
  message(FATAL_ERROR "${ROUTE} fails the ${CASE} plugin, but not with '${expect}'")
endif()
