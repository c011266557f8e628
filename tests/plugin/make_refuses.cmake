cmake_policy(VERSION 3.25)
# The make fragment's flags, by their effect: SOURCE, one of the kit's
# refusal fixtures, built in WORK_DIR with the fragment of the tree under
# PREFIX (found as a reader finds it, through velk-plugin.pc), must fail
# with the compiler's or the linker's words EXPECT, as velk_add_plugin
# fails on it.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "")
# The compilers' words in ASCII, quotes and all.
set(ENV{LC_ALL} C)
set(pkg_config "PKG_CONFIG=pkg-config")
if(PC_FOR_USR)
  string(APPEND pkg_config " --define-variable=prefix=${PREFIX}")
endif()
execute_process(COMMAND pkg-config --variable=makefile velk-plugin
  OUTPUT_VARIABLE fragment OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(PC_FOR_USR)
  string(REGEX REPLACE "^/usr" "${PREFIX}" fragment "${fragment}")
endif()
file(WRITE "${WORK_DIR}/Makefile" "VELK_SOURCES = ${SOURCE}\ninclude ${fragment}\n")
execute_process(COMMAND make -C "${WORK_DIR}" "CC=${C_COMPILER}" "${pkg_config}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "make: ${rc}\n${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the fragment built ${SOURCE}")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "the build failed, but not with '${EXPECT}'")
endif()
