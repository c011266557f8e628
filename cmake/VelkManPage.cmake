include_guard(GLOBAL)
include(VelkGzip)

# VELK_PAGE_DATE, every page's date (.Dd @VELK_PAGE_DATE@): that of the
# newest entry of the Debian changelog, the release the pages ship with,
# so that releasing a version (dch -v) dates them too. In mdoc's form,
# "December 21, 2026", taken from the entry's trailer line.
set(_velk_changelog "${PROJECT_SOURCE_DIR}/debian/changelog")
file(STRINGS "${_velk_changelog}" _velk_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT _velk_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "${_velk_changelog}: the newest entry's trailer gives no date: '${_velk_trailer}'")
endif()
set(_velk_day "${CMAKE_MATCH_1}")
set(_velk_year "${CMAKE_MATCH_3}")
set(_velk_months Jan January Feb February Mar March Apr April May May Jun June Jul July Aug August
  Sep September Oct October Nov November Dec December)
list(FIND _velk_months "${CMAKE_MATCH_2}" _velk_at)
if(_velk_at EQUAL -1)
  message(FATAL_ERROR "${_velk_changelog}: no month '${CMAKE_MATCH_2}' in the newest entry's date")
endif()
math(EXPR _velk_at "${_velk_at} + 1")
list(GET _velk_months ${_velk_at} _velk_month)
string(REGEX REPLACE "^0" "" _velk_day "${_velk_day}")
set(VELK_PAGE_DATE "${_velk_month} ${_velk_day}, ${_velk_year}")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_velk_changelog}")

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
