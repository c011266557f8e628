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

# velk_loader_conf_file(<out_var> <prefix>)
#
# That file's path. Its name is zz_velk.conf for /usr, as the velk package
# ships it, and names the prefix for any other: zz_velk_opt_velk.conf for
# /opt/velk. A copy in /etc/ld.so.conf.d then never meets the package's
# conffile (dpkg would stop at its prompt, and keeping the copy would have
# /usr/bin/velk-cli open the prefix's library), and its name sorts after
# zz_velk.conf, whatever the prefix: "_" comes after ".", and ldconfig
# takes the files in the byte order of their names, in any locale. When
# both are there, the cache lists the package's libvelk.so first, and the
# loader opens the first it lists, for every program.
function(velk_loader_conf_file out_var prefix)
  velk_loader_conf_dir(dir "${prefix}")
  if(prefix STREQUAL "/usr")
    set(name "zz_velk.conf")
  else()
    string(REGEX REPLACE "^/+|/+$" "" name "${prefix}")
    if(name STREQUAL "")
      set(name "root")
    endif()
    string(MAKE_C_IDENTIFIER "${name}" name)
    set(name "zz_velk_${name}.conf")
  endif()
  set(${out_var} "${dir}/${name}" PARENT_SCOPE)
endfunction()
