cmake_policy(VERSION 3.25)
# What each install component puts where, as a packager who splits the
# install by component meets it: BUILD_DIR installed for /usr into
# throwaway roots under WORK_DIR, once whole and once per component.
#
# - The components together install the whole install, and no file twice.
# - Each component installs what debian/<package>.install of its package
#   (DEBIAN_DIR) asks for, and nothing else but files of debian/not-installed:
#   every file matches one of its package's lines, every line some file.
#   LIBDIR is the build's library folder, which the lines write
#   lib/${DEB_HOST_MULTIARCH}.
# - With DEBS_DIR, the packages built from that very build: each holds
#   exactly its component's files, besides what Debian's tools add for it
#   under /usr/share (its documentation folder, its lintian overrides).
#
# Which component is which package:
set(components
  greeting_runtime=libgreeting1
  greeting_dev=libgreeting-dev
  velk=velk
  velk_dev=velk-dev
  velk_plugin_check=velk-plugin-check)

# The files and links below ROOT, relative to it, sorted.
function(files_below out_var root)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  list(SORT files)
  set(${out_var} "${files}" PARENT_SCOPE)
endfunction()

# Installs BUILD_DIR for /usr into WORK_DIR/NAME, with the arguments after
# NAME, and gives its files.
function(install_into out_var name)
  set(root "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${root}"
      "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr ${ARGN}
    OUTPUT_QUIET RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the install of ${name} failed:\n${err}")
  endif()
  files_below(files "${root}")
  set(${out_var} "${files}" PARENT_SCOPE)
endfunction()

# A line of a .install file as a regular expression for the paths it
# takes: a folder (a trailing /) takes what is below it, * any part of a
# name.
function(install_line_pattern out_var line)
  string(REPLACE "lib/\${DEB_HOST_MULTIARCH}" "${LIBDIR}" line "${line}")
  string(REGEX REPLACE "([][.+?^$()|\\\\])" "\\\\\\1" pattern "${line}")
  string(REPLACE "*" "[^/]*" pattern "${pattern}")
  if(pattern MATCHES "/$")
    string(APPEND pattern ".+")
  endif()
  set(${out_var} "^${pattern}$" PARENT_SCOPE)
endfunction()

# The lines of a debhelper file that are neither empty nor comments.
function(debhelper_lines out_var file)
  set(lines "")
  if(EXISTS "${file}")
    file(STRINGS "${file}" lines REGEX "^[^#]")
  endif()
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

# (A BUILD_DIR with a * is the one folder that matches it.)
if(BUILD_DIR MATCHES "\\*")
  file(GLOB BUILD_DIR LIST_DIRECTORIES true "${BUILD_DIR}")
endif()
if(NOT EXISTS "${BUILD_DIR}/cmake_install.cmake")
  message(FATAL_ERROR "${BUILD_DIR} is no build tree")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
install_into(everything all)
if(NOT everything)
  message(FATAL_ERROR "the install of ${BUILD_DIR} installs nothing")
endif()

debhelper_lines(not_installed "${DEBIAN_DIR}/not-installed")
set(not_installed_patterns "")
foreach(line IN LISTS not_installed)
  install_line_pattern(pattern "${line}")
  list(APPEND not_installed_patterns "${pattern}")
endforeach()

set(failures "")
set(installed_by_components "")
foreach(pair IN LISTS components)
  string(REGEX REPLACE "=.*" "" component "${pair}")
  string(REGEX REPLACE ".*=" "" package "${pair}")
  install_into(files ${component} --component ${component})
  message(STATUS "${component} (${package}): ${files}")
  list(APPEND installed_by_components ${files})

  # Against the package's .install lines.
  debhelper_lines(lines "${DEBIAN_DIR}/${package}.install")
  set(taken "")
  foreach(line IN LISTS lines)
    install_line_pattern(pattern "${line}")
    set(matched ${files})
    list(FILTER matched INCLUDE REGEX "${pattern}")
    if(NOT matched)
      string(APPEND failures "debian/${package}.install asks for '${line}', which the component "
        "${component} does not install\n")
    endif()
    list(APPEND taken ${matched})
  endforeach()
  set(left ${files})
  if(taken)
    list(REMOVE_ITEM left ${taken})
  endif()
  foreach(pattern IN LISTS not_installed_patterns)
    list(FILTER left EXCLUDE REGEX "${pattern}")
  endforeach()
  foreach(file IN LISTS left)
    string(APPEND failures "the component ${component} installs ${file}, which "
      "debian/${package}.install does not put in ${package}\n")
  endforeach()

  # Against the package itself, but for what Debian's tools add to it.
  if(DEFINED DEBS_DIR)
    file(GLOB deb "${DEBS_DIR}/${package}_*.deb")
    list(LENGTH deb count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "no one package ${package} in ${DEBS_DIR}: '${deb}'")
    endif()
    set(unpacked "${WORK_DIR}/deb/${package}")
    file(MAKE_DIRECTORY "${unpacked}")
    execute_process(COMMAND dpkg-deb -x "${deb}" "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
    files_below(shipped "${unpacked}")
    list(FILTER shipped EXCLUDE REGEX "^usr/share/(doc|lintian/overrides)/${package}(/|$)")
    set(wanted ${files})
    foreach(pattern IN LISTS not_installed_patterns)
      list(FILTER wanted EXCLUDE REGEX "${pattern}")
    endforeach()
    if(NOT shipped STREQUAL wanted)
      set(extra ${shipped})
      set(missing ${wanted})
      if(wanted)
        list(REMOVE_ITEM extra ${wanted})
      endif()
      if(shipped)
        list(REMOVE_ITEM missing ${shipped})
      endif()
      string(APPEND failures "${package} is not what the component ${component} installs: "
        "it has besides '${extra}' and lacks '${missing}'\n")
    endif()
  endif()
endforeach()

# Together, the whole install, each file once.
list(SORT installed_by_components)
set(once ${installed_by_components})
list(REMOVE_DUPLICATES once)
if(NOT once STREQUAL installed_by_components)
  string(APPEND failures "a file is installed by more than one component: ${installed_by_components}\n")
endif()
if(NOT once STREQUAL everything)
  set(none ${everything})
  if(once)
    list(REMOVE_ITEM none ${once})
  endif()
  string(APPEND failures "installed by no component of the table: '${none}'\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
