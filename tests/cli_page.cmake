cmake_policy(VERSION 3.25)
# Checks velk-cli(1), PAGE, against what it describes: its example shows
# the lines of FOUR_LINES, each failure line it gives is one that CLI
# really writes and each that CLI writes is in it, EXIT STATUS has an
# item for every status of those runs, the open mode it names is the one
# CLI's runs show, and each file under FILES is where an install of
# BUILD_DIR, into a throwaway root in WORK_DIR, puts it. CLI runs (through
# EMULATOR, when set) against the fixture libraries under FIXTURES and
# against a libvelk.so made empty in WORK_DIR, and through
# WITHOUT_DEV_NULL. And the page reads through in max_lines lines at 80
# columns, as man(1) renders it for a terminal that wide.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env GROFF_NO_SGR=1
    "${GROFF}" -k -Kutf8 -mandoc -Tutf8 -P-cbou -rLL=78n "${PAGE}"
  OUTPUT_VARIABLE at_80_columns COMMAND_ERROR_IS_FATAL ANY)
set(max_lines 200)
string(REGEX MATCHALL "\n" lines "${at_80_columns}")
list(LENGTH lines line_count)
if(line_count GREATER max_lines)
  message(FATAL_ERROR "${PAGE}: ${line_count} lines at 80 columns, more than ${max_lines}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env GROFF_NO_SGR=1
    "${GROFF}" -k -Kutf8 -mandoc -Tutf8 -P-cbou -rLL=5000n "${PAGE}"
  OUTPUT_VARIABLE rendered COMMAND_ERROR_IS_FATAL ANY)
# Lines without their indent, and without CMake's list characters.
string(REGEX REPLACE "[];[]" "?" rendered "${rendered}")
string(REGEX REPLACE "\n[ ]+" "\n" rendered "\n${rendered}")

# The text of section NAME, from its heading to the next.
function(section name out_var)
  string(FIND "${rendered}" "\n${name}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${PAGE} has no ${name} section")
  endif()
  string(SUBSTRING "${rendered}" ${start} -1 text)
  string(LENGTH "\n${name}\n" skip)
  string(SUBSTRING "${text}" ${skip} -1 text)
  string(REGEX REPLACE "\n[A-Z][A-Z ]+\n.*" "" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${FOUR_LINES}" four_lines)
section(DESCRIPTION description)
string(FIND "${description}" "\n${four_lines}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE}: DESCRIPTION does not show the four lines of ${FOUR_LINES}:\n${description}")
endif()

# The runs: what CLI writes, by kind of failure, and every exit status.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/empty")
file(TOUCH "${WORK_DIR}/empty/libvelk.so")
set(real_lines "")
set(statuses "")
foreach(run "all_four;${FIXTURES}/all_four;"
    "open;${WORK_DIR}/empty;" "lookup;${FIXTURES}/missing_divide;" "null;${FIXTURES}/null_divide;"
    "write;${FIXTURES}/all_four;/dev/full")
  list(GET run 0 kind)
  list(GET run 1 dir)
  list(GET run 2 out_file)
  set(out "")
  set(to OUTPUT_VARIABLE out)
  if(out_file)
    set(to OUTPUT_FILE "${out_file}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${dir}" ${EMULATOR} "${CLI}"
    ${to} ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "cli, ${kind}: ${status}")
  endif()
  list(APPEND statuses ${status})
  if(NOT kind STREQUAL "all_four")
    string(REGEX REPLACE "[];[]" "?" line "${out}${err}")
    string(STRIP "${line}" line)
    list(APPEND real_lines "${line}")
    message(STATUS "${kind}: ${line} (status ${status})")
  endif()
endforeach()

# No /dev/null to fill a closed standard input with: WITHOUT_DEV_NULL runs
# CLI where /dev is empty, and sh closes the descriptor. Where the helper
# cannot make such a root (it exits 125: a mount namespace takes root or a
# user namespace), the page's line for it is not checked, and this says so.
set(unmeasured "")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${FIXTURES}/all_four"
    sh -c "exec \"$@\" <&-" sh ${EMULATOR} "${WITHOUT_DEV_NULL}" ${EMULATOR} "${CLI}"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(status EQUAL 125)
  set(unmeasured "^无法打开 /dev/null: ")
  message(STATUS "reserve: not run, so its line is not checked: ${err}")
elseif(NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "cli, reserve: ${status}")
else()
  list(APPEND statuses ${status})
  string(REGEX REPLACE "[];[]" "?" line "${out}${err}")
  string(STRIP "${line}" line)
  list(APPEND real_lines "${line}")
  message(STATUS "reserve: ${line} (status ${status})")
endif()

# The page's failure lines: in DIAGNOSTICS, those that start with a
# character beyond ASCII (the words), cut at a closing quote; each <...>
# stands for any text.
section(DIAGNOSTICS diagnostics)
string(REPLACE "\n" ";" diagnostics "${diagnostics}")
list(FILTER diagnostics INCLUDE REGEX "^[^ -~]")
set(page_lines "")
set(page_patterns "")
foreach(line IN LISTS diagnostics)
  string(REGEX REPLACE "^‘" "" line "${line}")
  string(REGEX REPLACE "’.*" "" line "${line}")
  string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" pattern "${line}")
  string(REGEX REPLACE "<[^>]*>" ".+" pattern "${pattern}")
  list(APPEND page_lines "${line}")
  list(APPEND page_patterns "^${pattern}$")
endforeach()
if(NOT page_patterns)
  message(FATAL_ERROR "${PAGE}: DIAGNOSTICS shows no failure line")
endif()

foreach(line pattern IN ZIP_LISTS page_lines page_patterns)
  set(matched ${real_lines})
  list(FILTER matched INCLUDE REGEX "${pattern}")
  if(NOT matched AND unmeasured AND line MATCHES "${unmeasured}")
    message(STATUS "not checked: '${line}'")
  elseif(NOT matched)
    list(JOIN real_lines "\n  " all)
    message(FATAL_ERROR "${PAGE}: cli writes no line like '${line}'; it writes:\n  ${all}")
  endif()
endforeach()
foreach(real IN LISTS real_lines)
  set(found OFF)
  foreach(pattern IN LISTS page_patterns)
    if(real MATCHES "${pattern}")
      set(found ON)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "${PAGE}: DIAGNOSTICS has no line for what cli writes: '${real}'")
  endif()
endforeach()

# EXIT STATUS: an item, a number first on its line, for each status.
section("EXIT STATUS" exit_status)
string(REGEX MATCHALL "\n[0-9]+ " items "\n${exit_status}")
string(REGEX REPLACE "[\n ]" "" items "${items}")
list(REMOVE_DUPLICATES statuses)
foreach(status IN LISTS statuses)
  if(NOT status IN_LIST items)
    message(FATAL_ERROR "${PAGE}: EXIT STATUS has no item ${status} (items: ${items})")
  endif()
endforeach()

# The open mode, as the runs show it: a library with a reference that no
# library defines is refused at the open under immediate binding and
# opened under lazy binding; the local_scope fixture's Add gives the sum
# only while the library's names stay out of the global scope. The page
# must name the mode that cli has, and not the other.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${FIXTURES}/unresolved" ${EMULATOR} "${CLI}"
  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE unresolved_status)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${FIXTURES}/local_scope" ${EMULATOR} "${CLI}"
  OUTPUT_VARIABLE local_out ERROR_QUIET RESULT_VARIABLE local_status)
# (Opened lazily, the call fails instead, and the loader ends the run.)
if(unresolved_status EQUAL 1)
  set(modes "RTLD_NOW;RTLD_LAZY")
else()
  set(modes "RTLD_LAZY;RTLD_NOW")
endif()
if(local_status EQUAL 0 AND local_out MATCHES "^Add\\(10, 5\\) = 15\n")
  list(APPEND modes RTLD_LOCAL RTLD_GLOBAL)
elseif(local_status EQUAL 0 AND local_out MATCHES "^Add\\(10, 5\\) = 0\n")
  list(APPEND modes RTLD_GLOBAL RTLD_LOCAL)
else()
  message(FATAL_ERROR "cli, local_scope: ${local_status}, printed:\n${local_out}")
endif()
foreach(pair_start 0 2)
  math(EXPR other "${pair_start} + 1")
  list(GET modes ${pair_start} has)
  list(GET modes ${other} not)
  string(FIND "${rendered}" "${has}" has_at)
  string(FIND "${rendered}" "${not}" not_at)
  if(has_at EQUAL -1 OR NOT not_at EQUAL -1)
    message(FATAL_ERROR "${PAGE}: cli opens the library with ${has}, but the page does not say so "
      "or names ${not}")
  endif()
endforeach()

# FILES: each path is a file that the install puts there.
file(REMOVE_RECURSE "${WORK_DIR}/root")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${WORK_DIR}/root"
    "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
section(FILES files)
string(REGEX MATCHALL "(^|\n)/[^ \n]+" named "${files}")
list(TRANSFORM named STRIP)
if(NOT named)
  message(FATAL_ERROR "${PAGE}: FILES names no file")
endif()
foreach(path IN LISTS named)
  if(NOT EXISTS "${WORK_DIR}/root${path}" OR IS_DIRECTORY "${WORK_DIR}/root${path}")
    message(FATAL_ERROR "${PAGE}: FILES names ${path}, which the install does not put there")
  endif()
  message(STATUS "FILES: ${path} is installed")
endforeach()
