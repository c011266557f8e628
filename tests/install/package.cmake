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

# The control fields a user and apt rely on: each present, and those we
# fix, with the value we gave (Depends as dpkg-shlibdeps computed it).
set(expect_Package "velk")
set(expect_Version "${VERSION}")
set(expect_Architecture "amd64")
set(expect_Depends "libc6")
foreach(field Package Version Maintainer Section Architecture Description Depends)
  execute_process(COMMAND dpkg-deb -f "${debs}" ${field}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "${field}: ${value}")
  if(value STREQUAL "")
    message(FATAL_ERROR "the package has no ${field} field")
  endif()
  if(DEFINED expect_${field})
    string(FIND "${value}" "${expect_${field}}" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "${field} is '${value}', not '${expect_${field}}...'")
    endif()
  endif()
endforeach()
