cmake_policy(VERSION 3.25)
# Builds the C example in SOURCE_DIR with its own Makefile in WORK_DIR, with
# nothing but the velk-plugin.pc of the tree under PREFIX (library folder
# LIBDIR) to find the header, and runs the tree's velk-cli against it with
# the checks of velk_add_plugin_test (TEST_SCRIPT), the lines those of EXPECT;
# velk-plugin.pc's version must be VERSION.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# With PC_FOR_USR the file was written for /usr, and the tree's own prefix
# is given to pkg-config as its prefix.
set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "")
set(pkg_config "PKG_CONFIG=pkg-config")
if(PC_FOR_USR)
  string(APPEND pkg_config " --define-variable=prefix=${PREFIX}")
endif()
# The version a Makefile's check would compare with: VERSION, the build's.
execute_process(COMMAND pkg-config --modversion velk-plugin
  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT version STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config --modversion velk-plugin gives '${version}', not ${VERSION}")
endif()
execute_process(COMMAND make -C "${WORK_DIR}" -f "${SOURCE_DIR}/Makefile" "VPATH=${SOURCE_DIR}"
    "CC=${C_COMPILER}" "${pkg_config}" libvelk.so
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" "-DCLI=${PREFIX}/bin/velk-cli" "-DPLUGIN=${WORK_DIR}/libvelk.so"
    "-DEXPECT=${EXPECT}" -P "${TEST_SCRIPT}"
  COMMAND_ERROR_IS_FATAL ANY)
