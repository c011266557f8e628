cmake_policy(VERSION 3.25)
# A plugin example in SOURCE_DIR built as its reader builds it: with its own
# Makefile in WORK_DIR, the kit's make fragment found through the
# velk-plugin.pc of the tree under PREFIX (library folder LIBDIR, written
# for /usr when PC_FOR_USR). Then velk-plugin-check must find nothing at
# all, `make check` must pass with the tree's checker and velk-cli, and the
# checks of velk_add_plugin_test (TEST_SCRIPT) must pass, with the lines of
# EXPECT. MAKE_VARS are handed to make (the compiler: CC=, RUSTC=, GO=).
# velk-plugin.pc's version must be VERSION, the build's.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "")
# go keeps its build cache in the home folder, which a package build has
# not; nor does the suite reach the network for modules.
set(ENV{GOCACHE} "${WORK_DIR}/go-cache")
set(ENV{GOPROXY} "off")
set(pkg_config "PKG_CONFIG=pkg-config")
if(PC_FOR_USR)
  string(APPEND pkg_config " --define-variable=prefix=${PREFIX}")
endif()
execute_process(COMMAND pkg-config --modversion velk-plugin
  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT version STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config --modversion velk-plugin gives '${version}', not ${VERSION}")
endif()
set(make make -C "${WORK_DIR}" -f "${SOURCE_DIR}/Makefile" "VPATH=${SOURCE_DIR}" "${pkg_config}" ${MAKE_VARS}
  "VELK_CLI=${PREFIX}/bin/velk-cli" "VELK_PLUGIN_CHECK=${PREFIX}/bin/velk-plugin-check")
execute_process(COMMAND ${make} COMMAND_ERROR_IS_FATAL ANY)

set(plugin "${WORK_DIR}/libvelk.so")
execute_process(COMMAND "${PREFIX}/bin/velk-plugin-check" "${plugin}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "velk-plugin-check ${plugin} exited ${rc}, and found:\n${out}${err}")
endif()
execute_process(COMMAND ${make} check COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" "-DCLI=${PREFIX}/bin/velk-cli" "-DPLUGIN=${plugin}"
    "-DCHECK=${PREFIX}/bin/velk-plugin-check" "-DEXPECT=${EXPECT}" -P "${TEST_SCRIPT}"
  COMMAND_ERROR_IS_FATAL ANY)
