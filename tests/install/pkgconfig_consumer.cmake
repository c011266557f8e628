# Builds the consumers with exactly the flags pkg-config gives for greeting,
# from the install under PREFIX, and runs them.
set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "")
execute_process(COMMAND pkg-config --cflags --libs greeting
  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
message(STATUS "pkg-config: ${flags}")

file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(pair "${C_COMPILER};consumer.c" "${CXX_COMPILER};consumer.cpp")
  list(GET pair 0 compiler)
  list(GET pair 1 source)
  set(program "${WORK_DIR}/${source}.out")
  execute_process(COMMAND "${compiler}" "${SOURCE_DIR}/${source}" ${flags} -o "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${PREFIX}/${LIBDIR}" "${program}"
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "Hello, World! -2147483648\n")
    message(FATAL_ERROR "${source}: exit ${rc}, printed '${out}'")
  endif()
endforeach()
