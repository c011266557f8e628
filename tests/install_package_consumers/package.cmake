cmake_policy(VERSION 3.25)
# Builds the Debian packages the way a distribution does, with
# dpkg-buildpackage -b -us -uc, from a copy of SOURCE_DIR in
# WORK_DIR/source (the packages land beside it, in WORK_DIR), checks what
# they say of themselves, and unpacks them all into WORK_DIR/root, a
# throwaway root made from them. Nothing is installed into the machine.
#
# The copy leaves out the version control folder and every build tree
# (BUILD_DIR, which holds WORK_DIR, and any top-level folder with a
# CMakeCache.txt); the build's own clean step removes whatever an earlier
# package build left in debian/. It is built with nocheck, so the suite
# that runs this does not run again inside it, and in an environment of
# its own, so that a surrounding package build's settings do not leak in.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/source")
file(GLOB entries LIST_DIRECTORIES true "${SOURCE_DIR}/*")
foreach(entry IN LISTS entries)
  cmake_path(GET entry FILENAME name)
  cmake_path(IS_PREFIX entry "${BUILD_DIR}" holds_build_dir)
  if(name STREQUAL ".git" OR holds_build_dir OR EXISTS "${entry}/CMakeCache.txt")
    continue()
  endif()
  file(COPY "${entry}" DESTINATION "${WORK_DIR}/source")
endforeach()
execute_process(COMMAND env -i "PATH=$ENV{PATH}" "HOME=${WORK_DIR}" LC_ALL=C.UTF-8
    "DEB_BUILD_OPTIONS=nocheck parallel=2" dpkg-buildpackage -b -us -uc
  WORKING_DIRECTORY "${WORK_DIR}/source"
  OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-buildpackage failed:\n${log}")
endif()

# The control fields a user and apt rely on: each present, and those that
# debian/control gives, as it gives them: Section (the source's where the
# package has none), Multi-Arch ("no" where it has none, as dpkg-deb
# reports it) and each dependency written there in full, with
# ${binary:Version} this version; where it asks for ${shlibs:Depends},
# dpkg-shlibdeps must have found the C library.
execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(READ "${SOURCE_DIR}/debian/control" control)
string(REGEX REPLACE "\n#[^\n]*" "" control "\n${control}")
string(REGEX REPLACE "\n\n+" ";" stanzas "${control}")
# A field of a stanza, its continuation lines joined.
function(control_field out_var stanza field)
  set(value "")
  if("\n${stanza}\n" MATCHES "\n${field}:([^\n]*(\n [^\n]*)*)\n")
    string(REGEX REPLACE "\n " " " value "${CMAKE_MATCH_1}")
    string(STRIP "${value}" value)
  endif()
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()
list(POP_FRONT stanzas source_stanza)
control_field(source_section "${source_stanza}" Section)
foreach(stanza IN LISTS stanzas)
  control_field(package "${stanza}" Package)
  control_field(${package}_Section "${stanza}" Section)
  if(${package}_Section STREQUAL "")
    set(${package}_Section "${source_section}")
  endif()
  control_field(${package}_Multi-Arch "${stanza}" Multi-Arch)
  if(${package}_Multi-Arch STREQUAL "")
    set(${package}_Multi-Arch no)
  endif()
  control_field(depends "${stanza}" Depends)
  string(REPLACE "\${binary:Version}" "${VERSION}" depends "${depends}")
  string(REPLACE "," ";" depends "${depends}")
  set(${package}_Depends_also "")
  foreach(dependency IN LISTS depends)
    string(STRIP "${dependency}" dependency)
    if(dependency STREQUAL "\${shlibs:Depends}")
      list(APPEND ${package}_Depends_also "libc6 ")
    elseif(NOT dependency MATCHES "[$]{")
      list(APPEND ${package}_Depends_also "${dependency}")
    endif()
  endforeach()
endforeach()
# Control members as dpkg wants them: scripts 0755, every other file 0644.
set(scripts postinst postrm preinst prerm config)
# Every package that debian/control makes (not the debug symbols, which
# dh adds on its own) is checked and unpacked.
execute_process(COMMAND dh_listpackages WORKING_DIRECTORY "${WORK_DIR}/source"
  OUTPUT_VARIABLE packages COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" packages "${packages}")
foreach(package libgreeting1 libgreeting-dev velk velk-dev velk-plugin-check)
  if(NOT package IN_LIST packages)
    message(FATAL_ERROR "debian/control makes no ${package} (only ${packages})")
  endif()
endforeach()
foreach(package IN LISTS packages)
  set(deb "${WORK_DIR}/${package}_${VERSION}_${arch}.deb")
  if(NOT EXISTS "${deb}")
    message(FATAL_ERROR "no ${deb}:\n${log}")
  endif()
  set(expect_Package "${package}")
  set(expect_Version "${VERSION}")
  set(expect_Architecture "${arch}")
  set(expect_Section "${${package}_Section}")
  foreach(field Package Version Maintainer Section Architecture Description Depends)
    execute_process(COMMAND dpkg-deb -f "${deb}" ${field}
      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "${package} ${field}: ${value}")
    string(FIND "${value}" "${expect_${field}}" at)
    if((value STREQUAL "" AND NOT field STREQUAL "Depends") OR (DEFINED expect_${field} AND NOT at EQUAL 0))
      message(FATAL_ERROR "${package}: ${field} is '${value}', not '${expect_${field}}...'")
    endif()
    foreach(also IN LISTS ${package}_${field}_also)
      string(FIND "${value}" "${also}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${package}: ${field} is '${value}', without '${also}'")
      endif()
    endforeach()
  endforeach()
  execute_process(COMMAND dpkg-deb -f "${deb}" Multi-Arch
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT DEFINED ${package}_Multi-Arch)
    message(FATAL_ERROR "${package}: debian/control has no stanza for it")
  elseif(NOT value STREQUAL "${${package}_Multi-Arch}")
    message(FATAL_ERROR "${package}: Multi-Arch is '${value}', not '${${package}_Multi-Arch}'")
  endif()
  execute_process(COMMAND dpkg-deb --ctrl-tarfile "${deb}" COMMAND tar -tvf -
    OUTPUT_VARIABLE members COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" members "${members}")
  foreach(member IN LISTS members)
    string(REGEX MATCH "^([-d][rwx-]+) .* \\./([^ ]*)$" _ "${member}")
    set(mode "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(name STREQUAL "" OR mode MATCHES "^d")
      set(want drwxr-xr-x)
    elseif(name IN_LIST scripts)
      set(want -rwxr-xr-x)
    else()
      set(want -rw-r--r--)
    endif()
    if(NOT mode STREQUAL want)
      message(FATAL_ERROR "${package}: control member '${member}' is not ${want}")
    endif()
  endforeach()
  file(MAKE_DIRECTORY "${WORK_DIR}/raw")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${WORK_DIR}/raw/${package}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb -x "${deb}" "${WORK_DIR}/root" COMMAND_ERROR_IS_FATAL ANY)
  # A file of the loader's configuration takes effect when ldconfig
  # rebuilds the cache: the package that ships one must have dpkg run it,
  # on install and on removal, or a package installed alone leaves the
  # cache without its folder.
  file(GLOB confs "${WORK_DIR}/raw/${package}/etc/ld.so.conf.d/*")
  if(confs)
    set(triggers "")
    if(EXISTS "${WORK_DIR}/raw/${package}/DEBIAN/triggers")
      file(READ "${WORK_DIR}/raw/${package}/DEBIAN/triggers" triggers)
    endif()
    if(NOT triggers MATCHES "(^|\n)activate-noawait ldconfig\n")
      message(FATAL_ERROR "${package} ships ${confs} but does not activate the ldconfig trigger")
    endif()
  endif()
endforeach()

# The symbols file says exactly what the library exports: dpkg-gensymbols
# fails at -c4 on any symbol added, lost or changed.
set(raw "${WORK_DIR}/raw/libgreeting1")
execute_process(COMMAND dpkg-gensymbols -c4 -plibgreeting1 -v${VERSION} -P${raw} -I${raw}/DEBIAN/symbols
    -O${WORK_DIR}/symbols.generated
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "libgreeting1's symbols file does not match the library:\n${out}${err}")
endif()

# A package built against libgreeting depends on the version that brought
# the newest symbol it uses: each version in the symbols file must be one
# that was released, an entry of the changelog. (dpkg-gensymbols lowers a
# version above the package's own to that one, so what is checked is the
# file as shipped.)
execute_process(COMMAND dpkg-parsechangelog -l "${SOURCE_DIR}/debian/changelog" --all --format rfc822
  OUTPUT_VARIABLE entries COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "(^|\n)Version: [^\n]+" released "${entries}")
list(TRANSFORM released REPLACE "^\n?Version: " "")
file(STRINGS "${raw}/DEBIAN/symbols" symbol_lines REGEX "^ ")
set(newest "")
foreach(line IN LISTS symbol_lines)
  string(REGEX MATCH "^ [^ ]+ ([^ ]+)" _ "${line}")
  set(minimum "${CMAKE_MATCH_1}")
  if(NOT minimum IN_LIST released)
    message(FATAL_ERROR "libgreeting1's symbols file: '${line}' needs version ${minimum}, "
      "which no entry of debian/changelog has (${released})")
  endif()
  execute_process(COMMAND dpkg --compare-versions "${minimum}" gt "${newest}" RESULT_VARIABLE later)
  if(newest STREQUAL "" OR later EQUAL 0)
    set(newest "${minimum}")
  endif()
endforeach()

# The shlibs file serves what reads no symbols file: its entry must carry a
# minimum version too, no lower than the newest symbol's, or a package
# built against this library would accept any older one.
file(STRINGS "${raw}/DEBIAN/shlibs" shlibs_lines REGEX "^[^#]")
if(shlibs_lines STREQUAL "")
  message(FATAL_ERROR "libgreeting1 has no shlibs entry")
endif()
foreach(line IN LISTS shlibs_lines)
  if(NOT line MATCHES "^(udeb: )?libgreeting 1 libgreeting1 \\(>= ([^)]+)\\)$")
    message(FATAL_ERROR "libgreeting1's shlibs entry '${line}' names no minimum version")
  endif()
  execute_process(COMMAND dpkg --compare-versions "${CMAKE_MATCH_2}" ge "${newest}" RESULT_VARIABLE high_enough)
  if(NOT high_enough EQUAL 0)
    message(FATAL_ERROR "libgreeting1's shlibs entry '${line}' accepts versions before ${newest}, "
      "which its symbols need")
  endif()
endforeach()
