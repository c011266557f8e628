cmake_policy(VERSION 3.25)
# One case of velk-plugin-check's table: runs CHECK with ARGS and FILE
# (under the variables of ENV) and compares what it does with EXPECT:
#
#   status N        the exit status, which a crash of the checker is not
#   out: LINE       a line on standard output, in order, all of them
#   err: LINE       a line on standard error, likewise
#   out~ REGEX      standard output matches REGEX, instead of out: lines
#   err~ REGEX      standard error likewise
#
# where @FILE@ is FILE as given, @BUILD@ the build tree, @WORK@ WORK_DIR
# and @VERSION@ the project's version. A FILE that names a kind of bad input (empty,
# directory...) is made in WORK_DIR first, from GOOD with CORRUPT where it
# is a damaged ELF file.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(bad "${WORK_DIR}/libvelk.so")
if(FILE STREQUAL "empty")
  file(WRITE "${bad}" "")
elseif(FILE STREQUAL "not_elf")
  file(WRITE "${bad}" "INPUT(libc.so.6)\n")
elseif(FILE STREQUAL "directory")
  file(MAKE_DIRECTORY "${bad}")
elseif(FILE STREQUAL "symlink_loop")
  file(CREATE_LINK "${WORK_DIR}/loop" "${bad}" SYMBOLIC)
  file(CREATE_LINK "${bad}" "${WORK_DIR}/loop" SYMBOLIC)
elseif(FILE STREQUAL "fifo")
  execute_process(COMMAND mkfifo "${bad}" COMMAND_ERROR_IS_FATAL ANY)
elseif(FILE MATCHES "^huge")
  # Sparse: 64 GiB that take no room, of zeros or after a good plugin.
  if(FILE STREQUAL "huge_elf")
    file(COPY_FILE "${GOOD}" "${bad}")
  else()
    file(TOUCH "${bad}")
  endif()
  execute_process(COMMAND truncate -s 64G "${bad}" COMMAND_ERROR_IS_FATAL ANY)
elseif(FILE MATCHES "^(truncated|section_headers|section_count|corrupt_dwarf|machine)$")
  string(REPLACE "_" "-" mode "${FILE}")
  string(REPLACE "corrupt-dwarf" "dwarf" mode "${mode}")
  execute_process(COMMAND "${CORRUPT}" ${mode} "${GOOD}" "${bad}" COMMAND_ERROR_IS_FATAL ANY)
else()
  set(bad "${FILE}")
endif()

# ALONE: a copy of the checker in a folder without its helper.
if(ALONE)
  file(COPY "${CHECK}" DESTINATION "${WORK_DIR}/bin")
  get_filename_component(name "${CHECK}" NAME)
  set(CHECK "${WORK_DIR}/bin/${name}")
endif()
set(command "${CHECK}" ${ARGS})
if(NOT FILE STREQUAL "")
  list(APPEND command "${bad}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${ENV} ${command}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
message(STATUS "${command}: ${status}\n${out}${err}")

file(READ "${EXPECT}" expected)
set(BUILD_DIR "${BUILD}")
string(REPLACE "@FILE@" "${bad}" expected "${expected}")
string(REPLACE "@BUILD@" "${BUILD}" expected "${expected}")
string(REPLACE "@VERSION@" "${VERSION}" expected "${expected}")
string(REPLACE "@WORK@" "${WORK_DIR}" expected "${expected}")
string(REGEX MATCH "^status ([0-9]+)\n" line "${expected}")
if(NOT line)
  message(FATAL_ERROR "${EXPECT} does not begin with its status line")
endif()
set(want_status ${CMAKE_MATCH_1})
set(want_out "")
set(want_err "")
set(out_regex "")
set(err_regex "")
# The lines are list items: their semicolons are kept out of the way.
string(REPLACE ";" "<semicolon>" expected "${expected}")
string(REPLACE "\n" ";" lines "${expected}")
list(FILTER lines INCLUDE REGEX "^(out|err)[:~] ")
foreach(l IN LISTS lines)
  string(SUBSTRING "${l}" 5 -1 text)
  string(REPLACE "<semicolon>" ";" text "${text}")
  if(l MATCHES "^...~")
    string(REPLACE "\\n" "\n" text "${text}")  # a regex's \n is a newline
  endif()
  if(l MATCHES "^out~")
    set(out_regex "${text}")
  elseif(l MATCHES "^err~")
    set(err_regex "${text}")
  elseif(l MATCHES "^out:")
    string(APPEND want_out "${text}\n")
  else()
    string(APPEND want_err "${text}\n")
  endif()
endforeach()

set(failed "")
if(NOT status STREQUAL want_status)
  string(APPEND failed "exit status ${status}, not ${want_status}\n")
endif()
# The stream's text against the regular expression, when one is given, or
# else the exact text.
function(compare stream text want regex)
  if(regex)
    if(NOT text MATCHES "${regex}")
      set(failed "${failed}${stream} does not match ${regex}\n" PARENT_SCOPE)
    endif()
  elseif(NOT text STREQUAL want)
    set(failed "${failed}${stream} is not:\n${want}\n" PARENT_SCOPE)
  endif()
endfunction()
compare("standard output" "${out}" "${want_out}" "${out_regex}")
compare("standard error" "${err}" "${want_err}" "${err_regex}")
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
