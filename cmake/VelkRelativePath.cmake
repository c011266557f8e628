# velk_relative_path(<out_var> <from> <to>)
#
# The path from the absolute folder from to the absolute folder to, without
# a trailing slash ("." when they are the same): what a file in from writes
# after $ORIGIN or ${pcfiledir} to reach to, wherever the tree is moved.
function(velk_relative_path out_var from to)
  file(RELATIVE_PATH path "${from}" "${to}")
  string(REGEX REPLACE "/$" "" path "${path}")
  if(path STREQUAL "")
    set(path ".")
  endif()
  set(${out_var} "${path}" PARENT_SCOPE)
endfunction()
