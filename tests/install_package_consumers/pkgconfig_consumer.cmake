cmake_policy(VERSION 3.25)
# Builds the consumers with exactly the flags pkg-config gives for the
# greeting.pc of the tree under PREFIX (library folder LIBDIR), and runs
# them; shows that they were compiled and linked against that tree's header
# and library, not another greeting the machine may have. With
# SYSTEM_PREFIX, the file was written for /usr: its flags are none but
# -lgreeting, and the tree's own folders are given to pkg-config as its
# prefix. Its version must be VERSION.
set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "")
function(pkg_config out_var)
  execute_process(COMMAND pkg-config ${ARGN} greeting
    OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${out_var}_rc "${rc}" PARENT_SCOPE)
endfunction()

# The version a build's configure check compares with (pkg-config
# --atleast-version, PKG_CHECK_MODULES(... greeting >= x)): the build's.
pkg_config(version --modversion)
if(NOT version_rc EQUAL 0 OR NOT version STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config --modversion greeting gives '${version}', not ${VERSION}")
endif()

if(SYSTEM_PREFIX)
  pkg_config(cflags --cflags)
  pkg_config(libs --libs)
  if(NOT cflags STREQUAL "" OR NOT libs STREQUAL "-lgreeting")
    message(FATAL_ERROR "for /usr, greeting.pc gives --cflags '${cflags}' and --libs '${libs}'")
  endif()
  pkg_config(flags --define-variable=prefix=${PREFIX} --cflags --libs)
else()
  pkg_config(flags --cflags --libs)
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
message(STATUS "pkg-config: ${flags}")

file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(pair "${C_COMPILER};consumer.c" "${CXX_COMPILER};consumer.cpp")
  list(GET pair 0 compiler)
  list(GET pair 1 source)
  set(program "${WORK_DIR}/${source}.out")
  # The header's path from the dependency list, the library's from the
  # linker's trace of the files it opened.
  execute_process(COMMAND "${compiler}" "${SOURCE_DIR}/${source}" ${flags} -MD -MF "${program}.d"
      -Wl,--trace -o "${program}"
    OUTPUT_VARIABLE trace COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${program}.d" deps)
  string(REGEX MATCHALL "[^ \\\n]*greeting\\.h" headers "${deps}")
  string(REGEX MATCHALL "[^\n]*libgreeting\\.so" libraries "${trace}")
  foreach(pair "headers;${PREFIX}/include/greeting.h" "libraries;${PREFIX}/${LIBDIR}/libgreeting.so")
    list(GET pair 0 kind)
    list(GET pair 1 wanted)
    file(REAL_PATH "${wanted}" wanted)
    set(used "")
    foreach(file IN LISTS ${kind})
      file(REAL_PATH "${file}" file)
      list(APPEND used "${file}")
    endforeach()
    if(NOT used STREQUAL wanted)
      message(FATAL_ERROR "${source} was built with ${kind} '${used}', not ${wanted}")
    endif()
  endforeach()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${PREFIX}/${LIBDIR}" "${program}"
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "Hello, World! -2147483648\n")
    message(FATAL_ERROR "${source}: exit ${rc}, printed '${out}'")
  endif()
endforeach()
