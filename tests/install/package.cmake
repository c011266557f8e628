cmake_policy(VERSION 3.25)
# Configures SOURCE_DIR for /usr in WORK_DIR, builds it, makes the Debian
# packages and unpacks all three into WORK_DIR/root, a throwaway root made
# from them. Nothing is installed into the machine itself.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/build"
    -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_INSTALL_PREFIX=/usr
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND cpack -G DEB WORKING_DIRECTORY "${WORK_DIR}/build" COMMAND_ERROR_IS_FATAL ANY)

# The control fields a user and apt rely on: each present, and those we
# fix, with the value we gave (Depends as dpkg-shlibdeps computed it, and
# the packages' dependencies on each other).
set(arch amd64)
set(libgreeting1_Section libs)
set(libgreeting1_Depends "libc6")
set(libgreeting-dev_Section libdevel)
set(libgreeting-dev_Depends "libgreeting1 (= ${VERSION})")
set(velk_Section utils)
set(velk_Depends "libgreeting1 (>= ${VERSION}), libc6")
# Control members as dpkg wants them: scripts 0755, every other file 0644.
set(scripts postinst postrm preinst prerm config)
foreach(package libgreeting1 libgreeting-dev velk)
  set(deb "${WORK_DIR}/build/${package}_${VERSION}_${arch}.deb")
  if(NOT EXISTS "${deb}")
    message(FATAL_ERROR "no ${deb}")
  endif()
  set(expect_Package "${package}")
  set(expect_Version "${VERSION}")
  set(expect_Architecture "${arch}")
  set(expect_Section "${${package}_Section}")
  set(expect_Depends "${${package}_Depends}")
  foreach(field Package Version Maintainer Section Architecture Description Depends)
    execute_process(COMMAND dpkg-deb -f "${deb}" ${field}
      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "${package} ${field}: ${value}")
    string(FIND "${value}" "${expect_${field}}" at)
    if(value STREQUAL "" OR (DEFINED expect_${field} AND NOT at EQUAL 0))
      message(FATAL_ERROR "${package}: ${field} is '${value}', not '${expect_${field}}...'")
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb --ctrl-tarfile "${deb}" COMMAND tar -tvf -
    OUTPUT_VARIABLE members COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" members "${members}")
  foreach(member IN LISTS members)
    string(REGEX MATCH "^([-d][rwx-]+) .* \\./([^ ]*)$" _ "${member}")
    set(mode "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(name STREQUAL "" OR mode MATCHES "^d")
      set(want drwxr-xr-x)
    elseif(name IN_LIST scripts)
      set(want -rwxr-xr-x)
    else()
      set(want -rw-r--r--)
    endif()
    if(NOT mode STREQUAL want)
      message(FATAL_ERROR "${package}: control member '${member}' is not ${want}")
    endif()
  endforeach()
  file(MAKE_DIRECTORY "${WORK_DIR}/raw")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${WORK_DIR}/raw/${package}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb -x "${deb}" "${WORK_DIR}/root" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The symbols file says exactly what the library exports: dpkg-gensymbols
# fails at -c4 on any symbol added, lost or changed.
set(raw "${WORK_DIR}/raw/libgreeting1")
execute_process(COMMAND dpkg-gensymbols -c4 -plibgreeting1 -v${VERSION} -P${raw} -I${raw}/DEBIAN/symbols
    -O${WORK_DIR}/symbols.generated
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "libgreeting1's symbols file does not match the library:\n${out}${err}")
endif()
