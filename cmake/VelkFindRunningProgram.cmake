# velk_find_running_program(<variable> <name> [<version argument>])
#
# find_program(<variable> <name>), taking the first candidate on the path
# that runs with <version argument> (--version by default): a rustup proxy
# finds no toolchain under another HOME, such as a package build's, where
# the distribution's program later on the path serves.
function(velk_find_running_program variable name)
  set(velk_version_argument --version)
  if(ARGC GREATER 2)
    set(velk_version_argument "${ARGV2}")
  endif()
  find_program(${variable} ${name} VALIDATOR velk_program_runs)
endfunction()

# The validator, called by find_program in velk_find_running_program's
# scope, whose velk_version_argument it reads.
function(velk_program_runs result candidate)
  execute_process(COMMAND "${candidate}" ${velk_version_argument} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
