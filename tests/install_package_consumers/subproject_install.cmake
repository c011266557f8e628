cmake_policy(VERSION 3.25)
# What a parent project's `cmake --install` puts into its prefix when it
# builds this source in its tree (PARENT_DIR, the tree of the consumer
# project that consumers.subproject built with VELK_SOURCE_DIR): by default
# greeting's files and the licence, as an install of this build tree's
# greeting components gives them, and none of velk's own; with
# -DVELK_INSTALL=ON, every file that an install of this build tree
# (BUILD_DIR) gives. VELK_INSTALL decides install rules only, so the
# parent is configured again for each, not built again. Each install goes
# into the same folder, so that the paths compare as they are.
set(tree "${WORK_DIR}/prefix")

function(install_into out_var)
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install ${ARGN} --prefix "${tree}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/*")
  list(SORT files)
  set(${out_var} "${files}" PARENT_SCOPE)
endfunction()

function(expect_same what got expected)
  if(NOT got STREQUAL expected)
    set(extra "${got}")
    list(REMOVE_ITEM extra ${expected})
    set(missing "${expected}")
    list(REMOVE_ITEM missing ${got})
    message(FATAL_ERROR "${what}:\n  installs also: ${extra}\n  lacks: ${missing}")
  endif()
endfunction()

# -U drops the cached choice, so the option takes its default again.
function(configure_parent)
  execute_process(COMMAND "${CMAKE_COMMAND}" ${ARGN} "${PARENT_DIR}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${PARENT_DIR}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
configure_parent(-UVELK_INSTALL)

# By default: greeting's files and the licence, nothing of velk's.
install_into(greeting_files "${BUILD_DIR}" --component greeting_runtime)
install_into(greeting_dev_files "${BUILD_DIR}" --component greeting_dev)
set(expected ${greeting_files} ${greeting_dev_files} share/doc/velk/LICENSE)
list(SORT expected)
install_into(installed "${PARENT_DIR}")
expect_same("a parent's install, by default" "${installed}" "${expected}")
foreach(file IN LISTS installed)
  if(file MATCHES "^(bin/|etc/|include/velk/|${LIBDIR}/velk/|${LIBDIR}/cmake/velk/|${LIBDIR}/pkgconfig/velk|share/man/man[17]/)")
    message(FATAL_ERROR "a parent's install, by default, installs ${file}")
  endif()
endforeach()

# Asked for, the whole. The parent is left as it was found, with the
# default.
configure_parent(-DVELK_INSTALL=ON)
install_into(expected "${BUILD_DIR}")
install_into(installed "${PARENT_DIR}")
configure_parent(-UVELK_INSTALL)
expect_same("a parent's install with VELK_INSTALL ON" "${installed}" "${expected}")
