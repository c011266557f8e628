# Run by the install, after libvelk.so is in place, with the install's own
# prefix (that of cmake --install --prefix, if given): how the loader finds
# the default library and greeting depends on where they were installed,
# not on the prefix the build was configured for.
#
# The loader's configuration file zz_velk.conf (outside /usr, named for the
# prefix: see velk_loader_conf_file) names the installed folder of
# libvelk.so. cli records no run path, so this file is how the loader
# comes to find the default library: through its cache, after every other
# folder it knows, since files in ld.so.conf.d are read in the order of
# their names and this one's sorts last. Any other libvelk.so, in
# LD_LIBRARY_PATH, /usr/local/lib or a system folder, comes first. (This
# is where the tree says why; velk-cli(1) tells its users, and the rest
# of the tree refers here.)
#
# An install into /usr puts it in /etc/ld.so.conf.d, where the loader reads
# it once ldconfig runs (the package's trigger does that), and leaves
# libvelk.so without a run path: greeting is in a folder the loader searches
# by itself, and a run path would cost a few failed opens at every start.
# An install into any other prefix puts it in <prefix>/etc/ld.so.conf.d,
# for the administrator to copy into /etc/ld.so.conf.d, and keeps the run
# path to greeting.
#
# In: VELK_PLUGIN_DIR (libvelk.so's folder, relative to the prefix or
# absolute), VELK_CONF_BUILD_DIR (where the file is written before it is
# installed), the function velk_loader_conf_file, and the install's
# CMAKE_INSTALL_PREFIX and DESTDIR.
cmake_policy(VERSION 3.25)

cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
set(plugin_dir "${VELK_PLUGIN_DIR}")
cmake_path(ABSOLUTE_PATH plugin_dir BASE_DIRECTORY "${prefix}" NORMALIZE)
string(REGEX REPLACE "(.)/$" "\\1" plugin_dir "${plugin_dir}")

velk_loader_conf_file(conf_file "${prefix}")
cmake_path(GET conf_file PARENT_PATH conf_dir)
cmake_path(GET conf_file FILENAME conf_name)
if(prefix STREQUAL "/usr")
  file(RPATH_REMOVE FILE "$ENV{DESTDIR}${plugin_dir}/libvelk.so")
endif()

file(CONFIGURE OUTPUT "${VELK_CONF_BUILD_DIR}/${conf_name}" CONTENT "\
# The folder of velk-cli's default libvelk.so, named last of all: any
# other libvelk.so the loader knows of is found first.
@plugin_dir@
" @ONLY)
file(INSTALL DESTINATION "${conf_dir}" TYPE FILE FILES "${VELK_CONF_BUILD_DIR}/${conf_name}")
