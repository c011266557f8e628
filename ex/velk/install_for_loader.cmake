# Run by the install, after libvelk.so is in place, with the install's own
# prefix (that of cmake --install --prefix, if given): how the loader finds
# the default library and greeting depends on where they were installed,
# not on the prefix the build was configured for.
#
# The loader's configuration file zz_velk.conf (outside /usr, named for the
# prefix: see velk_loader_conf_file) names the installed folder of
# libvelk.so; an install into /usr puts it in /etc/ld.so.conf.d and drops
# libvelk.so's run path, any other prefix puts it in
# <prefix>/etc/ld.so.conf.d and keeps the run path to greeting. Why, and
# how the loader's search then finds the default library last:
# docs/maintaining.md, "The loader's search".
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
