# velk_loader_conf_dir(<out_var> <prefix>)
#
# The folder where an install into prefix puts zz_velk.conf, the loader's
# configuration file that names the default library's folder: the system's
# own, /etc/ld.so.conf.d, for /usr, and <prefix>/etc/ld.so.conf.d for any
# other prefix, for the administrator to copy from. Used when the install
# runs, and for the manual page when the build is configured.
function(velk_loader_conf_dir out_var prefix)
  if(prefix STREQUAL "/usr")
    set(dir "/etc/ld.so.conf.d")
  else()
    set(dir "${prefix}/etc/ld.so.conf.d")
  endif()
  set(${out_var} "${dir}" PARENT_SCOPE)
endfunction()
