# velk_host_only_test(NAME <name> LABEL <label> REASON <reason> COMMAND <command>...)
#
# A test that needs a tool which runs only the host's own programs
# (valgrind, a sanitizer runtime, the Debian packaging tools...), labelled
# <label>. A cross build, whose programs run under an emulator, gets in its
# place a test of the same name and label that prints "SKIP: <reason>" and
# that ctest reports as skipped; configuring says so too, so that no test
# goes missing unseen.
function(velk_host_only_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;LABEL;REASON" "COMMAND")
  if(CMAKE_CROSSCOMPILING)
    message(STATUS "Skipped in this cross build: ${arg_NAME}: ${arg_REASON}")
    add_test(NAME ${arg_NAME} COMMAND ${CMAKE_COMMAND} -E echo "SKIP: ${arg_REASON}")
    # A timeout as every test has; it only echoes.
    set_tests_properties(${arg_NAME} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP: " TIMEOUT 10)
  else()
    add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
  endif()
  set_tests_properties(${arg_NAME} PROPERTIES LABELS ${arg_LABEL})
endfunction()
