# Included by the scripts that build against the kit installed under
# PREFIX (library folder LIBDIR), as its readers build: velk_installed_kit()
# finds the tree's velk-plugin.pc and programs first, and sets pkg_config
# to the pkg-config command for that tree (its velk-plugin.pc written for
# /usr when PC_FOR_USR, so told where the tree is).
macro(velk_installed_kit)
  set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
  set(ENV{PKG_CONFIG_LIBDIR} "")
  set(ENV{PATH} "${PREFIX}/bin:$ENV{PATH}")
  set(pkg_config pkg-config)
  if(PC_FOR_USR)
    list(APPEND pkg_config "--define-variable=prefix=${PREFIX}")
  endif()
endmacro()
