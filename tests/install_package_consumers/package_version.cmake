cmake_policy(VERSION 3.25)
# Which versions a consumer's find_package(<package> <version>) accepts of
# the CMake packages greeting and velk installed under PREFIX, both of
# version VERSION: any of the same major version up to VERSION itself, and
# no other major version, older or newer, since a major version is where
# the interface may break. Each is tried as a project of its own in
# WORK_DIR, which looks in the tree's CMake folder (its library folder
# LIBDIR) alone: a project of no language knows no multiarch folder.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ "${VERSION}")
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
math(EXPR next_major "${major} + 1")
# <requested>=<accepted>
set(cases "${major}.0=ON" "${major}.${minor}=ON" "${VERSION}=ON" "${next_major}.0=OFF")
if(major GREATER 0)
  math(EXPR previous_major "${major} - 1")
  list(APPEND cases "${previous_major}.0=OFF")
endif()
list(REMOVE_DUPLICATES cases)

file(REMOVE_RECURSE "${WORK_DIR}")
set(failures "")
foreach(package greeting velk)
  foreach(case IN LISTS cases)
    string(REGEX REPLACE "=.*" "" requested "${case}")
    string(REGEX REPLACE ".*=" "" accepted "${case}")
    set(dir "${WORK_DIR}/${package}-${requested}")
    file(WRITE "${dir}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(wants_${package} LANGUAGES NONE)
find_package(${package} ${requested} CONFIG REQUIRED PATHS \"${PREFIX}/${LIBDIR}/cmake\" NO_DEFAULT_PATH)
")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${dir}/src" -B "${dir}/build"
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    message(STATUS "find_package(${package} ${requested}): exit ${rc}")
    string(REGEX REPLACE "[ \n]+" " " out "${out}")
    if(accepted AND NOT rc EQUAL 0)
      string(APPEND failures "find_package(${package} ${requested}) fails with ${VERSION} installed:\n${out}\n")
    elseif(NOT accepted AND rc EQUAL 0)
      string(APPEND failures "find_package(${package} ${requested}) accepts ${VERSION}\n")
    elseif(NOT accepted AND NOT out MATCHES "compatible with requested version \"${requested}\"")
      string(APPEND failures "find_package(${package} ${requested}) fails, but not for the version:\n${out}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
