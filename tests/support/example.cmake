cmake_policy(VERSION 3.25)
# A plugin example in SOURCE_DIR built as its reader builds it, in WORK_DIR,
# the kit found through the velk-plugin.pc of the tree under PREFIX
# (library folder LIBDIR, written for /usr when PC_FOR_USR), and the tree's
# velk-cli and velk-plugin-check first on PATH. By KIND:
#
# make (the default): with its own Makefile and the kit's make fragment;
#   MAKE_VARS are handed to make (the compiler: CC=, RUSTC=, GO=); then
#   `make check` must pass;
# cargo: with `cargo build --release --offline` (CARGO, the program, and
#   RUSTC, the compiler it runs), in a copy of the folder, so that
#   Cargo.lock is not written beside the source;
# meson: with `meson setup` (MESON, the program) and then `meson test`,
#   which checks it with velk-plugin-check and runs velk-cli.
#
# Then velk-plugin-check must find nothing at all in the file, and the
# kit's verdict (the tree's velk-plugin-verdict) must pass it, with the
# lines of EXPECT. velk-plugin.pc's version must be VERSION, the build's. rustc and
# Cargo need /proc (rustc panics: "no /proc/self/exe available"): without
# it, those examples are skipped, with the reason.
if(NOT DEFINED KIND)
  set(KIND make)
endif()
if((KIND STREQUAL "cargo" OR MAKE_VARS MATCHES "^RUSTC=") AND NOT EXISTS /proc/self/exe)
  message("SKIP: rustc needs /proc, which is not mounted (it panics: no /proc/self/exe available)")
  return()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
include(${CMAKE_CURRENT_LIST_DIR}/installed_kit.cmake)
velk_installed_kit()
# go and Cargo keep their caches in the home folder, which a package build
# has not; nor does the suite reach the network for modules or crates.
set(ENV{GOCACHE} "${WORK_DIR}/go-cache")
set(ENV{GOPROXY} "off")
set(ENV{CARGO_HOME} "${WORK_DIR}/cargo-home")
execute_process(COMMAND ${pkg_config} --modversion velk-plugin
  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT version STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config --modversion velk-plugin gives '${version}', not ${VERSION}")
endif()

if(KIND STREQUAL "make")
  list(JOIN pkg_config " " make_pkg_config)
  set(make make -C "${WORK_DIR}" -f "${SOURCE_DIR}/Makefile" "VPATH=${SOURCE_DIR}" "PKG_CONFIG=${make_pkg_config}"
    ${MAKE_VARS} "VELK_CLI=${PREFIX}/bin/velk-cli" "VELK_PLUGIN_CHECK=${PREFIX}/bin/velk-plugin-check")
  execute_process(COMMAND ${make} COMMAND_ERROR_IS_FATAL ANY)
  set(plugin "${WORK_DIR}/libvelk.so")
elseif(KIND STREQUAL "cargo")
  file(COPY "${SOURCE_DIR}/" DESTINATION "${WORK_DIR}/source")
  set(ENV{RUSTC} "${RUSTC}")
  execute_process(COMMAND "${CARGO}" build --release --offline
    WORKING_DIRECTORY "${WORK_DIR}/source" COMMAND_ERROR_IS_FATAL ANY)
  set(plugin "${WORK_DIR}/source/target/release/libvelk.so")
elseif(KIND STREQUAL "meson")
  # Meson runs pkg-config itself: a pkg-config of the same options.
  list(JOIN pkg_config "\" \"" wrapped)
  file(WRITE "${WORK_DIR}/pkg-config" "#!/bin/sh\nexec \"${wrapped}\" \"$@\"\n")
  file(CHMOD "${WORK_DIR}/pkg-config" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(ENV{PKG_CONFIG} "${WORK_DIR}/pkg-config")
  execute_process(COMMAND "${MESON}" setup "${WORK_DIR}/build" "${SOURCE_DIR}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${MESON}" test -C "${WORK_DIR}/build" --print-errorlogs COMMAND_ERROR_IS_FATAL ANY)
  set(plugin "${WORK_DIR}/build/libvelk.so")
else()
  message(FATAL_ERROR "no kind ${KIND}")
endif()

execute_process(COMMAND "${PREFIX}/bin/velk-plugin-check" "${plugin}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "velk-plugin-check ${plugin} exited ${rc}, and found:\n${out}${err}")
endif()
if(KIND STREQUAL "make")
  execute_process(COMMAND ${make} check COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND sh "${PREFIX}/share/velk/velk-plugin-verdict" --cli "${PREFIX}/bin/velk-cli"
    --check "${PREFIX}/bin/velk-plugin-check" --expect "${EXPECT}" "${plugin}"
  COMMAND_ERROR_IS_FATAL ANY)
