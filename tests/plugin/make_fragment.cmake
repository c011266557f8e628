cmake_policy(VERSION 3.25)
# The make fragment as its readers use it: a two-line Makefile in WORK_DIR
# (VELK_SOURCES, then the fragment of the tree under PREFIX, found through
# its velk-plugin.pc, library folder LIBDIR, written for /usr when
# PC_FOR_USR), made by CASE from the sources in FIXTURES. `make` must build
# the plugin, velk-plugin-check (CHECK) must find nothing in it, or the
# lines of expect_check, and `make check` must pass, with another
# libvelk.so (the folder OTHER) on LD_LIBRARY_PATH as a machine with one
# installed has it; or, with expect_make, the build must fail with those
# words, or with expect_check_fails, make check.
#
# cpp: C++ alone, with no flags of one's own: built by $(CXX), linked as
#   C++, with debug information for the checker;
# cpp_std: C++ that uses the standard library (std::vector), whose
#   template instances the export map keeps inside: the four exported and
#   nothing else;
# mixed: C and C++ together, and a header, which is only a prerequisite;
# cpp_overload: a C++ definition of another signature, refused
#   (-Werror=missing-declarations, clang++'s -Werror=missing-prototypes)
#   with the compiler's words;
# other_kind: a source that is neither C nor C++, refused by name;
# g0: CFLAGS=-g0, the author's own: no debug information, as asked;
# hidden: a helper with external linkage stays inside (-fvisibility=hidden);
# no_stack_note: an object without a .note.GNU-stack section, linked in
#   (LDLIBS): the stack stays not executable (-z noexecstack);
# colon_folder: a folder with a colon in its name, which LD_LIBRARY_PATH
#   cannot name: velk-cli opens the other libvelk.so, and make check fails
#   (--which) instead of passing it;
# check_flags: VELK_PLUGIN_CHECK_FLAGS reaches the checker (--version).
set(dir "${WORK_DIR}")
set(make_vars "")
set(expect_make "")
set(expect_check "")
set(expect_check_fails "")
set(expect_make_check "")
if(CASE STREQUAL "cpp")
  set(sources "${FIXTURES}/defines_all_four_std.cpp")
  # velk-cli's lines, from the plugin first on the path.
  set(expect_make_check "Add\\(10, 5\\) = 15\nSubtract\\(10, 5\\) = 5\nMultiply\\(10, 5\\) = 50\nDivide\\(10, 5\\) = 2\n")
elseif(CASE STREQUAL "cpp_std")
  set(sources "${FIXTURES}/make/uses_std.cpp")
elseif(CASE STREQUAL "mixed")
  set(sources "${FIXTURES}/kit/add.c" "${FIXTURES}/make/three.cpp" "${FIXTURES}/make/three.h")
elseif(CASE STREQUAL "cpp_overload")
  set(sources "${FIXTURES}/fixtures/cpp_overload.cpp")
  set(expect_make "no previous (declaration|prototype) for [^\n]*Add")
elseif(CASE STREQUAL "other_kind")
  set(sources "${FIXTURES}/defines_all_four.c" "${FIXTURES}/make/not_c.rs")
  set(expect_make "velk-plugin.mk: VELK_SOURCES names [^ ]*/not_c\\.rs, which is neither C")
elseif(CASE STREQUAL "g0")
  set(sources "${FIXTURES}/defines_all_four.c")
  list(APPEND make_vars CFLAGS=-g0)
  set(expect_check "^[^\n]*: note: no-debug-info: [^\n]*\n$")
elseif(CASE STREQUAL "hidden")
  set(sources "${FIXTURES}/make/extra_export.c")
elseif(CASE STREQUAL "no_stack_note")
  set(sources "${FIXTURES}/defines_all_four.c")
  execute_process(COMMAND "${C_COMPILER}" -c "${FIXTURES}/make/no_stack_note.s" -o "${WORK_DIR}.o"
    COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND make_vars "LDLIBS=${WORK_DIR}.o")
elseif(CASE STREQUAL "colon_folder")
  set(dir "${WORK_DIR}/with:colon")
  set(sources "${FIXTURES}/defines_all_four.c")
  set(expect_check_fails "error: not-opened: ")
elseif(CASE STREQUAL "check_flags")
  set(sources "${FIXTURES}/defines_all_four.c")
  list(APPEND make_vars VELK_PLUGIN_CHECK_FLAGS=--version)
  set(expect_make_check "velk-plugin-check --version --which [^\n]*/libvelk[.]so\nvelk-plugin-check [0-9]")
else()
  message(FATAL_ERROR "no case ${CASE}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/fragment_makefile.cmake)
velk_fragment_makefile("${dir}" ${sources})
set(make make -C "${dir}" "CC=${C_COMPILER}" "CXX=${CXX_COMPILER}" "${velk_pkg_config}" ${make_vars}
  "VELK_CLI=${PREFIX}/bin/velk-cli" "VELK_PLUGIN_CHECK=${CHECK}")
execute_process(COMMAND ${make} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "make: ${rc}\n${out}${err}")
if(NOT expect_make STREQUAL "")
  if(rc EQUAL 0)
    message(FATAL_ERROR "the fragment built ${sources}")
  elseif(NOT err MATCHES "${expect_make}")
    message(FATAL_ERROR "the build failed, but not with '${expect_make}'")
  endif()
  return()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fragment did not build ${sources}")
endif()

execute_process(COMMAND "${CHECK}" "${dir}/libvelk.so" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "velk-plugin-check: ${rc}\n${out}${err}")
if(NOT err STREQUAL "" OR (expect_check STREQUAL "" AND NOT out STREQUAL "") OR NOT out MATCHES "${expect_check}")
  message(FATAL_ERROR "velk-plugin-check found what it should not")
endif()

set(ENV{LD_LIBRARY_PATH} "${OTHER}")
execute_process(COMMAND ${make} check RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "make check: ${rc}\n${out}${err}")
if(NOT expect_check_fails STREQUAL "")
  if(rc EQUAL 0)
    message(FATAL_ERROR "make check passed")
  elseif(NOT "${out}${err}" MATCHES "${expect_check_fails}")
    message(FATAL_ERROR "make check failed, but not with '${expect_check_fails}'")
  endif()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "make check failed")
elseif(NOT out MATCHES "${expect_make_check}")
  message(FATAL_ERROR "make check did not print '${expect_make_check}'")
endif()
