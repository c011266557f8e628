cmake_policy(VERSION 3.25)
# The make fragment's flags, by their effect: SOURCE, one of the kit's
# refusal fixtures, built in WORK_DIR with the fragment of the tree under
# PREFIX (found as a reader finds it, through velk-plugin.pc), must fail
# with the compiler's or the linker's words EXPECT, as velk_add_plugin
# fails on it.
include(${CMAKE_CURRENT_LIST_DIR}/fragment_makefile.cmake)
velk_fragment_makefile("${WORK_DIR}" "${SOURCE}")
execute_process(COMMAND make -C "${WORK_DIR}" "CC=${C_COMPILER}" "${velk_pkg_config}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "make: ${rc}\n${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the fragment built ${SOURCE}")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "the build failed, but not with '${EXPECT}'")
endif()
