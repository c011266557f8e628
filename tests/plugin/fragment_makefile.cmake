# Included by the make fragment's scripts. velk_fragment_makefile(<dir>
# <sources>...) writes <dir>/Makefile as a reader of velk-plugin(7) does,
# two lines: VELK_SOURCES, then the fragment of the tree under PREFIX,
# found as a reader finds it, through its velk-plugin.pc (library folder
# LIBDIR; written for /usr when PC_FOR_USR). It sets velk_pkg_config to the
# PKG_CONFIG= argument make needs for that tree, and runs the compilers in
# the C locale, for their words in ASCII, quotes and all.
function(velk_fragment_makefile dir)
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
  set(ENV{PKG_CONFIG_LIBDIR} "")
  set(ENV{LC_ALL} C)
  set(pkg_config "PKG_CONFIG=pkg-config")
  if(PC_FOR_USR)
    string(APPEND pkg_config " --define-variable=prefix=${PREFIX}")
  endif()
  execute_process(COMMAND pkg-config --variable=makefile velk-plugin
    OUTPUT_VARIABLE fragment OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(PC_FOR_USR)
    string(REGEX REPLACE "^/usr" "${PREFIX}" fragment "${fragment}")
  endif()
  list(JOIN ARGN " " sources)
  file(WRITE "${dir}/Makefile" "VELK_SOURCES = ${sources}\ninclude ${fragment}\n")
  set(velk_pkg_config "${pkg_config}" PARENT_SCOPE)
endfunction()
