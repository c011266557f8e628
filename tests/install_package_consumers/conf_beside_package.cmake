cmake_policy(VERSION 3.25)
# The loader conf file of an install into PREFIX (library folder LIBDIR),
# copied into ld.so.conf.d beside the velk package's zz_velk.conf as the
# README says to: it is a file of its own, not the package's conffile, and
# the cache that ldconfig (LDCONFIG) builds from both lists the package's
# libvelk.so first, so that the packaged velk-cli keeps opening the
# package's library. Measured with ldconfig itself, on a configuration and
# a cache of the test's own in WORK_DIR, with a copy of the installed
# libvelk.so standing for the package's.
file(REMOVE_RECURSE "${WORK_DIR}")
file(GLOB installed "${PREFIX}/etc/ld.so.conf.d/*")
list(LENGTH installed count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one file in ${PREFIX}/etc/ld.so.conf.d, found: ${installed}")
endif()
cmake_path(GET installed FILENAME name)
if(name STREQUAL "zz_velk.conf")
  message(FATAL_ERROR "an install into ${PREFIX} names its conf file zz_velk.conf, as the package "
    "does: a copy in /etc/ld.so.conf.d would stand in for the package's conffile")
endif()

set(conf_dir "${WORK_DIR}/ld.so.conf.d")
set(packaged "${WORK_DIR}/packaged")
file(MAKE_DIRECTORY "${conf_dir}" "${packaged}")
file(COPY "${PREFIX}/${LIBDIR}/velk/libvelk.so" DESTINATION "${packaged}")
file(WRITE "${conf_dir}/zz_velk.conf" "${packaged}\n")
file(COPY "${installed}" DESTINATION "${conf_dir}")
file(WRITE "${WORK_DIR}/ld.so.conf" "include ${conf_dir}/*.conf\n")
execute_process(COMMAND "${LDCONFIG}" -X -f "${WORK_DIR}/ld.so.conf" -C "${WORK_DIR}/ld.so.cache"
  OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${LDCONFIG}" -p -C "${WORK_DIR}/ld.so.cache"
  OUTPUT_VARIABLE cache COMMAND_ERROR_IS_FATAL ANY)

# The libvelk.so entries of the two folders, in the cache's order.
string(REGEX MATCHALL "libvelk\\.so [^\n]* => [^\n]*" entries "${cache}")
set(found "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".* => " "" path "${entry}")
  cmake_path(IS_PREFIX packaged "${path}" in_packaged)
  cmake_path(IS_PREFIX PREFIX "${path}" in_prefix)
  if(in_packaged OR in_prefix)
    list(APPEND found "${path}")
  endif()
endforeach()
set(expected "${packaged}/libvelk.so" "${PREFIX}/${LIBDIR}/velk/libvelk.so")
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "with zz_velk.conf and ${name} in one folder, the cache lists libvelk.so as\n"
    "  ${found}\nnot the package's first:\n  ${expected}")
endif()
