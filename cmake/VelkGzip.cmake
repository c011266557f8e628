# velk_gzip(<file> <out_var>)
#
# Compresses file (relative to the calling folder, or absolute) into the
# build folder as file.gz, the way Debian wants documentation: gzip -9, no
# name or time stamp inside. out_var names the result.
function(velk_gzip file out_var)
  get_filename_component(name "${file}" NAME)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  get_filename_component(file "${file}" ABSOLUTE)
  add_custom_command(OUTPUT "${out}"
    COMMAND gzip -9nc "${file}" > "${out}"
    DEPENDS "${file}" VERBATIM)
  add_custom_target(gzip_${name} ALL DEPENDS "${out}")
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()
