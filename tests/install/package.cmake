# Configures SOURCE_DIR for /usr in WORK_DIR, builds it, makes the Debian
# package and unpacks it into WORK_DIR/root. Nothing is installed into the
# machine itself.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/build"
    -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND cpack -G DEB WORKING_DIRECTORY "${WORK_DIR}/build" COMMAND_ERROR_IS_FATAL ANY)
file(GLOB debs "${WORK_DIR}/build/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb, found: ${debs}")
endif()

execute_process(COMMAND dpkg-deb -x "${debs}" "${WORK_DIR}/root" COMMAND_ERROR_IS_FATAL ANY)

# The control fields a user and apt rely on.
foreach(field Package Version Maintainer Section Architecture Description Depends)
  execute_process(COMMAND dpkg-deb -f "${debs}" ${field}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(value STREQUAL "")
    message(FATAL_ERROR "the package has no ${field} field")
  endif()
  message(STATUS "${field}: ${value}")
endforeach()
execute_process(COMMAND dpkg-deb -f "${debs}" Package Version Depends Architecture
  OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
foreach(expected "Package: velk" "Version: ${VERSION}" "Depends: libc6" "Architecture: amd64")
  string(FIND "${fields}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no '${expected}' in\n${fields}")
  endif()
endforeach()
