# velk_host_only_test(NAME <name> LABEL <label> REASON <reason> COMMAND <command>...)
#
# A test that needs a tool which runs only the host's own programs
# (valgrind, a sanitizer runtime, the Debian packaging tools...), labelled
# <label>. A cross build, whose programs run under an emulator, gets in its
# place a skipped test of the same name and label, with the reason
# (velk_skipped_test).
include(VelkSkippedTest)

function(velk_host_only_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;LABEL;REASON" "COMMAND")
  if(CMAKE_CROSSCOMPILING)
    velk_skipped_test(NAME ${arg_NAME} REASON "${arg_REASON}" LABELS ${arg_LABEL})
  else()
    add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
    set_tests_properties(${arg_NAME} PROPERTIES LABELS ${arg_LABEL})
  endif()
endfunction()
