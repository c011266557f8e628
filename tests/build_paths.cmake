cmake_policy(VERSION 3.25)
# libgreeting.so, whose debug information stays in the build, names no
# folder of the machine it was built on: neither the source tree
# (SOURCE_DIR) nor the build tree, so that a build elsewhere gives the same
# bytes. The build tree is one outside the source tree, made for this under
# the temporary folder: inside it, the source tree's own prefix map would
# cover the build tree too, and hide a missing map of the build tree's.
# Built with the arguments after --, this build's compilers and build type.
set(args "")
set(take OFF)
foreach(i RANGE ${CMAKE_ARGC})
  if(take)
    list(APPEND args "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(take ON)
  endif()
endforeach()

execute_process(COMMAND mktemp -d --tmpdir velk-build-paths.XXXXXX
  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
cmake_path(IS_PREFIX SOURCE_DIR "${top}" NORMALIZE inside)
if(inside)
  file(REMOVE_RECURSE "${top}")
  message(FATAL_ERROR "the temporary folder ${top} is inside the source tree; set TMPDIR")
endif()
set(build_dir "${top}/build")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build_dir}" ${args}
  OUTPUT_QUIET RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build_dir}" --target greeting
    OUTPUT_QUIET RESULT_VARIABLE rc ERROR_VARIABLE err)
endif()
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${top}")
  message(FATAL_ERROR "the build in ${build_dir} failed:\n${err}")
endif()

file(GLOB library "${build_dir}/lib/libgreeting.so.*.*")
set(failures "")
file(STRINGS "${library}" sources REGEX "greeting\\.cpp")
if(NOT sources)
  string(APPEND failures "${library} has no debug information to check\n")
endif()
foreach(folder "${build_dir}" "${SOURCE_DIR}")
  file(STRINGS "${library}" found REGEX "${folder}")
  if(found)
    list(JOIN found "\n  " found)
    string(APPEND failures "${library} names ${folder}:\n  ${found}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${top}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
