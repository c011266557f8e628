include_guard(GLOBAL)
include(VelkGzip)

# velk_man_page(<page>.in <out_var>)
#
# Configures the manual page <page>.in (relative to the calling folder, @VAR@
# references only) into the build folder as <page>, where the tests render
# it, and compresses that for installing. out_var names the .gz. The pages
# take the facts that the configuration decides from it: the version, the
# installed paths. The global property VELK_MAN_PAGES lists every page made
# so, for the tests that render them.
function(velk_man_page source out_var)
  string(REGEX REPLACE "\\.in$" "" page "${source}")
  get_filename_component(page "${page}" NAME)
  configure_file("${source}" "${CMAKE_CURRENT_BINARY_DIR}/${page}" @ONLY)
  set_property(GLOBAL APPEND PROPERTY VELK_MAN_PAGES "${CMAKE_CURRENT_BINARY_DIR}/${page}")
  velk_gzip("${CMAKE_CURRENT_BINARY_DIR}/${page}" gz)
  set(${out_var} "${gz}" PARENT_SCOPE)
endfunction()
