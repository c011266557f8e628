cmake_policy(VERSION 3.25)
# The branch protection of the shipped binaries on aarch64, as READELF
# (binutils' or llvm's, which spell the architecture differently) reads it
# from the object files of their sources (OBJECTS, separated by |): each
# carries the GNU property that says its indirect branches land
# only on BTI instructions and its return addresses are signed (PAC), as
# -mbranch-protection=standard makes them. A weaker flag, such as pac-ret,
# leaves BTI out. (Linked, the binaries carry the property only if every
# object of the link does; the C library's start files on Debian 12 do not,
# so it is read here, where it is the build's own.)
string(REPLACE "|" ";" objects "${OBJECTS}")
if(NOT objects)
  message(FATAL_ERROR "no object files given")
endif()
set(failures "")
foreach(object IN LISTS objects)
  execute_process(COMMAND "${READELF}" -n "${object}"
    OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "[Aa][Aa]rch64 feature: [^\n]*" features "${notes}")
  message(STATUS "${object}: ${features}")
  if(NOT features MATCHES "BTI" OR NOT features MATCHES "PAC")
    string(APPEND failures "${object} has '${features}', not BTI and PAC\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
