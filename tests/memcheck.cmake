# Runs cli under memcheck with LD_LIBRARY_PATH=LIBRARY_PATH. With EXPECT
# set, the run must print a line starting with it, and exit 1; with
# EXPECT_FILE, exactly what that file holds, and exit 0. With NEEDS_NO_LIBRARY,
# the test is skipped when the loader finds a libvelk.so of its own (an
# installed one), since cli would then open that. valgrind reads the
# process's mappings from /proc/self/maps: without /proc (in a chroot), the
# test is skipped. With LIBRARY, cli opens a copy of that libvelk.so
# without its debug sections (objcopy --strip-debug, in WORK_DIR, first on
# the path): memcheck judges cli, and valgrind 3.19 cannot read the DWARF 5
# location lists clang 14 writes, and gives up on the whole run.
if(NOT EXISTS /proc/self/maps)
  message("SKIP: valgrind needs /proc/self/maps, and /proc is not mounted")
  return()
endif()
if(NEEDS_NO_LIBRARY)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${LIBRARY_PATH}" "${PROBE}"
    RESULT_VARIABLE probe_rc OUTPUT_QUIET)
  if(probe_rc EQUAL 0)
    message("SKIP: the loader finds a libvelk.so on its default path")
    return()
  endif()
endif()
if(DEFINED LIBRARY)
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(MAKE_DIRECTORY "${WORK_DIR}")
  execute_process(COMMAND "${OBJCOPY}" --strip-debug "${LIBRARY}" "${WORK_DIR}/libvelk.so" COMMAND_ERROR_IS_FATAL ANY)
  set(LIBRARY_PATH "${WORK_DIR}:${LIBRARY_PATH}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${LIBRARY_PATH}"
    "${VALGRIND}" --tool=memcheck --error-exitcode=99 --leak-check=full
    --errors-for-leak-kinds=definite,possible --track-fds=no --suppressions=${SUPPRESSIONS} -q "${CLI}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
# With -q, memcheck writes only its findings, each line marked ==pid==.
if(err MATCHES "==[0-9]+==" OR rc EQUAL 99)
  message(FATAL_ERROR "memcheck found errors (exit ${rc})")
endif()
if(DEFINED EXPECT AND (NOT out MATCHES "^${EXPECT}" OR NOT rc EQUAL 1))
  message(FATAL_ERROR "expected exit 1 and output starting with '${EXPECT}'")
endif()
if(DEFINED EXPECT_FILE)
  file(READ "${EXPECT_FILE}" expected)
  if(NOT out STREQUAL expected OR NOT rc EQUAL 0)
    message(FATAL_ERROR "expected exit 0 and the lines of ${EXPECT_FILE}")
  endif()
endif()
