# velk_check_changelog_version(<changelog>)
#
# The project's version, in project(), is the one home of the version; the
# newest entry of the Debian changelog must carry it (its upstream part:
# without an epoch or a Debian revision), or the packages would be built
# with another. Stops the configure, naming both, when they differ.
function(velk_check_changelog_version changelog)
  if(NOT EXISTS "${changelog}")
    return()
  endif()
  file(STRINGS "${changelog}" first LIMIT_COUNT 1)
  if(NOT first MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^) ]+)\\)")
    message(FATAL_ERROR "${changelog}: the first line names no version: '${first}'")
  endif()
  set(entry "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^[0-9]+:" "" upstream "${entry}")
  string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
  if(NOT upstream STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${changelog}: its newest entry is version ${entry}, but project() "
      "says ${PROJECT_VERSION}. The two must agree: add an entry for ${PROJECT_VERSION} "
      "(dch -v ${PROJECT_VERSION}), or correct the version in project().")
  endif()
endfunction()
