# velk_pkgconfig_dirs(<var_prefix>)
#
# Sets <var_prefix>_PREFIX, <var_prefix>_LIBDIR and <var_prefix>_INCLUDEDIR
# to what a .pc file in <libdir>/pkgconfig writes for prefix=, libdir= and
# includedir=. Under the system's prefix the paths are plain, which
# pkg-config knows as the system's and leaves out of the flags; under any
# other, the prefix is found from the file's own folder, so that the tree
# can be moved.
function(velk_pkgconfig_dirs var_prefix)
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(prefix "/usr")
  else()
    velk_relative_path(pc_to_prefix "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
    set(prefix "\${pcfiledir}/${pc_to_prefix}")
  endif()
  set(${var_prefix}_PREFIX "${prefix}" PARENT_SCOPE)
  foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
      set(${var_prefix}_${dir} "${CMAKE_INSTALL_${dir}}" PARENT_SCOPE)
    else()
      set(${var_prefix}_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
