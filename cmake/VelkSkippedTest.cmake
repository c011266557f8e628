# velk_skipped_test(NAME <name> REASON <reason> [LABELS <label>...])
#
# In place of a test that cannot hold in this build, a test of the same
# name that prints "SKIP: <reason>" and that ctest reports as skipped, with
# that reason; configuring says so too, so that no test goes missing
# unseen.
function(velk_skipped_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;REASON" "LABELS")
  message(STATUS "Skipped: ${arg_NAME}: ${arg_REASON}")
  add_test(NAME ${arg_NAME} COMMAND ${CMAKE_COMMAND} -E echo "SKIP: ${arg_REASON}")
  # A timeout as every test has; it only echoes.
  set_tests_properties(${arg_NAME} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP: " TIMEOUT 10)
  if(arg_LABELS)
    set_tests_properties(${arg_NAME} PROPERTIES LABELS "${arg_LABELS}")
  endif()
endfunction()
