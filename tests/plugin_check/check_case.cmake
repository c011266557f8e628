cmake_policy(VERSION 3.25)
# One case of velk-plugin-check's table: runs CHECK with ARGS and FILE
# (under the variables of ENV) and compares what it does with EXPECT, the
# file plugin_check_case (CMakeLists.txt here) writes from the case's
# STATUS, OUT, ERR... lines:
#
#   status N        the exit status, which a crash of the checker is not
#   out: LINE       a line on standard output, in order, all of them
#   err: LINE       a line on standard error, likewise
#   out~ REGEX      standard output matches REGEX, instead of out: lines
#   err~ REGEX      standard error likewise
#   within: N       the run took at most N seconds (counted in whole seconds)
#   gone: PATH      the process that locks the file PATH while it lives has
#                   ended by the time the checker has: the lock is free
#
# where @FILE@ is FILE as given, @BUILD@ the build tree, @WORK@ WORK_DIR,
# @VERSION@ the project's version and @CLI_MACHINE@ velk-cli's class and
# machine (CLI_MACHINE). A FILE that names a kind of bad input (empty,
# directory...) is made in WORK_DIR first, from GOOD with CORRUPT where it
# is a damaged ELF file. CHECK and CORRUPT run under EMULATOR, if given.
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
elseif(FILE MATCHES "^(truncated|corrupt_dwarf|machine)$")
  string(REPLACE "_" "-" mode "${FILE}")
  string(REPLACE "corrupt-dwarf" "dwarf" mode "${mode}")
  execute_process(COMMAND ${EMULATOR} "${CORRUPT}" ${mode} "${GOOD}" "${bad}" COMMAND_ERROR_IS_FATAL ANY)
elseif(FILE MATCHES "^debuglink_(zero|fifo|stdin|huge)$")
  # STRIPPED with a .gnu_debuglink that names a file not to be read, or
  # one whose CRC takes a minute: 64 GiB that take no room.
  set(target "../../../../../../../../../../dev/zero")
  if(FILE STREQUAL "debuglink_huge")
    execute_process(COMMAND truncate -s 64G "${WORK_DIR}/libvelk.so.debug" COMMAND_ERROR_IS_FATAL ANY)
    set(target "libvelk.so.debug")
  elseif(FILE STREQUAL "debuglink_fifo")
    execute_process(COMMAND mkfifo "${WORK_DIR}/libvelk.so.debug" COMMAND_ERROR_IS_FATAL ANY)
    set(target "libvelk.so.debug")
  elseif(FILE STREQUAL "debuglink_stdin")
    set(target "../../../../../../../../../../dev/stdin")
  endif()
  execute_process(COMMAND sh -c "printf '%s' \"$1\" > \"$2\" && head -c $((4 - \${#1} % 4 + 4)) /dev/zero >> \"$2\""
    sh "${target}" "${WORK_DIR}/link" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${OBJCOPY}" --add-section ".gnu_debuglink=${WORK_DIR}/link" "${STRIPPED}" "${bad}"
    COMMAND_ERROR_IS_FATAL ANY)
elseif(FILE STREQUAL "dwo_fifo")
  file(COPY_FILE "${SPLIT}" "${bad}")
  execute_process(COMMAND mkfifo "${WORK_DIR}/plugin.dwo" COMMAND_ERROR_IS_FATAL ANY)
elseif(FILE STREQUAL "bomb")
  # 300 MiB of zeros, compressed to a few hundred KiB.
  execute_process(COMMAND truncate -s 300M "${WORK_DIR}/zeros" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${OBJCOPY}" --add-section ".debug_macro=${WORK_DIR}/zeros" "${GOOD}" "${bad}.big"
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${OBJCOPY}" --compress-debug-sections=zlib "${bad}.big" "${bad}"
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${WORK_DIR}/zeros" "${bad}.big")
else()
  set(bad "${FILE}")
endif()

# A copy of the checker in <dir>/bin, and with <with_helper> of its helper
# (HELPER) too, as far apart as they are built; CHECK is then the copy.
macro(copy_checker dir with_helper)
  get_filename_component(name "${CHECK}" NAME)
  file(COPY "${CHECK}" DESTINATION "${dir}/bin")
  if(${with_helper})
    get_filename_component(check_dir "${CHECK}" DIRECTORY)
    get_filename_component(helper_dir "${HELPER}" DIRECTORY)
    file(RELATIVE_PATH apart "${check_dir}" "${helper_dir}")
    file(COPY "${HELPER}" DESTINATION "${dir}/bin/${apart}")
  endif()
  set(CHECK "${dir}/bin/${name}")
endmacro()

# ALONE: a copy of the checker in a folder without its helper. MOVED: a
# copy of the checker and of its helper, in another folder.
if(ALONE OR MOVED)
  copy_checker("${WORK_DIR}" MOVED)
endif()
# AS_USER: as root, the checker run as nobody, as setpriv makes one, so
# that what an ordinary user gets is tested too; as any other user, as it
# is. nobody must reach the checker, its helper and the file, which a
# build tree in a private folder (mktemp -d makes it 0700, as a package
# build's is) hides: they are copied, as far apart as they are built, into
# a folder of /tmp open to all, named for this case's WORK_DIR, which
# stands in for WORK_DIR.
set(as_nobody FALSE)
if(AS_USER)
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(uid STREQUAL "0")
    find_program(SETPRIV setpriv)
    if(NOT SETPRIV)
      message(STATUS "SKIP: setpriv, which runs the check as nobody, is not installed")
      return()
    endif()
    set(as_nobody TRUE)
    string(MD5 tag "${WORK_DIR}")
    set(stage "/tmp/velk-check-as-nobody-${tag}")
    file(REMOVE_RECURSE "${stage}")
    copy_checker("${stage}" TRUE)
    file(COPY "${bad}" DESTINATION "${stage}/plugin")
    get_filename_component(name "${bad}" NAME)
    set(bad "${stage}/plugin/${name}")
    # A library ENV preloads, likewise.
    set(staged_env "")
    foreach(item IN LISTS ENV)
      if(item MATCHES "^LD_PRELOAD=(.+)$")
        file(COPY "${CMAKE_MATCH_1}" DESTINATION "${stage}/preload")
        get_filename_component(name "${CMAKE_MATCH_1}" NAME)
        set(item "LD_PRELOAD=${stage}/preload/${name}")
      endif()
      list(APPEND staged_env "${item}")
    endforeach()
    set(ENV "${staged_env}")
    file(MAKE_DIRECTORY "${stage}/preload")
    set(WORK_DIR "${stage}/work")
    file(MAKE_DIRECTORY "${WORK_DIR}")
    file(CHMOD "${stage}" "${stage}/bin" "${stage}/plugin" "${stage}/preload" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE
      OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(CHMOD "${WORK_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
      GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  endif()
endif()
set(command ${EMULATOR} "${CHECK}" ${ARGS})
if(NOT FILE STREQUAL "")
  list(APPEND command "${bad}")
endif()
# WRAP: a program that runs the checker in a namespace of its own, or exits
# 125 with the reason where it cannot be made.
# OPEN_FDS: the checker started with descriptors 7 and 8 open, as a build
# tool's may leave them; none of them is the plugin's.
if(OPEN_FDS)
  list(PREPEND WRAP sh -c "exec 7</dev/null 8>/dev/null\nexec \"$@\"" sh)
endif()
if(as_nobody)
  list(PREPEND WRAP "${SETPRIV}" --reuid=nobody --regid=nogroup --clear-groups --)
endif()
string(REPLACE "@WORK@" "${WORK_DIR}" ENV "${ENV}")
string(TIMESTAMP started "%s")
set(output OUTPUT_VARIABLE out)
# A debug link to /dev/stdin, with a regular file there: the checker's
# own input, which it must not read all the same.
if(FILE STREQUAL "debuglink_stdin")
  list(APPEND output INPUT_FILE "${STRIPPED}")
endif()
set(out "")
if(FULL_STDOUT)
  set(output OUTPUT_FILE /dev/full)
endif()
execute_process(COMMAND ${WRAP} "${CMAKE_COMMAND}" -E env ${ENV} ${command}
  RESULT_VARIABLE status ${output} ERROR_VARIABLE err TIMEOUT 50)
string(TIMESTAMP stopped "%s")
message(STATUS "${command}: ${status}\n${out}${err}")
if(WRAP AND NOT OPEN_FDS AND NOT AS_USER AND status EQUAL 125)
  message(STATUS "SKIP: ${WRAP} cannot make its namespace here: ${err}")
  return()
endif()

file(READ "${EXPECT}" expected)
set(BUILD_DIR "${BUILD}")
string(REPLACE "@FILE@" "${bad}" expected "${expected}")
string(REPLACE "@BUILD@" "${BUILD}" expected "${expected}")
string(REPLACE "@VERSION@" "${VERSION}" expected "${expected}")
string(REPLACE "@WORK@" "${WORK_DIR}" expected "${expected}")
string(REPLACE "@CLI_MACHINE@" "${CLI_MACHINE}" expected "${expected}")
string(REGEX MATCH "^status ([0-9]+)\n" line "${expected}")
if(NOT line)
  message(FATAL_ERROR "${EXPECT} does not begin with its status line")
endif()
set(want_status ${CMAKE_MATCH_1})
set(want_out "")
set(want_err "")
set(out_regex "")
set(err_regex "")
# The lines are list items: their semicolons and brackets (an escaped ESC
# is often followed by one) are kept out of the way.
string(REPLACE ";" "<semicolon>" expected "${expected}")
string(REPLACE "[" "<open>" expected "${expected}")
string(REPLACE "]" "<close>" expected "${expected}")
string(REPLACE "\n" ";" lines "${expected}")
set(within "")
set(gone "")
foreach(l IN LISTS lines)
  if(l MATCHES "^within: ([0-9]+)$")
    set(within ${CMAKE_MATCH_1})
  elseif(l MATCHES "^gone: (.*)$")
    list(APPEND gone "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(FILTER lines INCLUDE REGEX "^(out|err)[:~] ")
foreach(l IN LISTS lines)
  string(SUBSTRING "${l}" 5 -1 text)
  string(REPLACE "<semicolon>" ";" text "${text}")
  string(REPLACE "<open>" "[" text "${text}")
  string(REPLACE "<close>" "]" text "${text}")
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
math(EXPR took "${stopped} - ${started}")
if(within AND took GREATER within)
  string(APPEND failed "the run took ${took} seconds, more than ${within}\n")
endif()
# A process is gone when the lock it held is free: it locks the file for
# as long as it lives, in whatever PID namespace it ran.
foreach(path IN LISTS gone)
  if(NOT EXISTS "${path}")
    string(APPEND failed "${path} is not there: the plugin's child did not run\n")
  else()
    file(LOCK "${path}" GUARD PROCESS TIMEOUT 2 RESULT_VARIABLE locked)
    if(NOT locked EQUAL 0)
      string(APPEND failed "the process that locks ${path}, which the plugin started, lives on after the check\n")
    endif()
    file(LOCK "${path}" RELEASE)
  endif()
endforeach()
# The copies run as nobody are not kept: the lines above tell the run.
if(as_nobody)
  file(REMOVE_RECURSE "${stage}")
endif()
compare("standard output" "${out}" "${want_out}" "${out_regex}")
compare("standard error" "${err}" "${want_err}" "${err_regex}")
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
