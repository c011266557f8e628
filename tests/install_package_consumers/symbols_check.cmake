cmake_policy(VERSION 3.25)
# The package build's own check of libgreeting1's symbols, by its effect:
# in SOURCE, a source tree that dpkg-buildpackage has built, dh_makeshlibs
# runs again through debian/rules (so with what it exports to
# dpkg-gensymbols) against a symbols file or a package changed in each of
# the ways that a stricter check level catches. Each must fail the build
# with dpkg-gensymbols' words for it; unchanged, it passes. C_COMPILER
# builds the library of another soname; TRIPLET is the multiarch folder.
set(symbols "${SOURCE}/debian/libgreeting1.symbols")
set(libdir "${SOURCE}/debian/libgreeting1/usr/lib/${TRIPLET}")
if(NOT EXISTS "${symbols}" OR NOT IS_DIRECTORY "${libdir}")
  message(FATAL_ERROR "${SOURCE} holds no built libgreeting1")
endif()
file(READ "${symbols}" original)
file(MAKE_DIRECTORY "${WORK_DIR}")
# A target of its own, read by make beside debian/rules, that runs only
# the step that checks the symbols.
set(probe_rules "${WORK_DIR}/probe.mk")
file(WRITE "${probe_rules}" "velk-symbols-probe:\n\tdh_makeshlibs -plibgreeting1\n")
set(other_library "${WORK_DIR}/libvelkprobe.so.0")
file(WRITE "${WORK_DIR}/probe.c" "int VelkProbe(void);\nint VelkProbe(void) { return 0; }\n")
execute_process(COMMAND "${C_COMPILER}" -shared -fPIC -Wl,-soname,libvelkprobe.so.0
    -o "${other_library}" "${WORK_DIR}/probe.c"
  COMMAND_ERROR_IS_FATAL ANY)

# <case>=<what dpkg-gensymbols says>, lowest check level first: a symbol
# lost (level 1), one added (2), a library lost (3), one added (4). The
# lost symbol is one of an earlier release (0): one that came with this
# version and went again was never released, and is no loss.
set(cases
  "unchanged="
  "symbol_lost=some symbols or patterns disappeared in the symbols file"
  "symbol_added=some new symbols appeared in the symbols file"
  "library_lost=some libraries disappeared in the symbols file"
  "library_added=new libraries appeared in the symbols file")
set(failures "")
foreach(case IN LISTS cases)
  string(REGEX REPLACE "=.*" "" name "${case}")
  string(REGEX REPLACE "^[^=]*=" "" expect "${case}")
  set(changed "${original}")
  if(name STREQUAL "symbol_lost")
    string(APPEND changed " VelkLost@GREETING_1.0 0\n")
  elseif(name STREQUAL "symbol_added")
    string(REGEX REPLACE "\n Add@[^\n]*" "" changed "${changed}")
  elseif(name STREQUAL "library_lost")
    string(APPEND changed "libvelkgone.so.1 libgreeting1 #MINVER#\n VelkGone@Base ${VERSION}\n")
  elseif(name STREQUAL "library_added")
    file(COPY "${other_library}" DESTINATION "${libdir}")
  endif()
  file(WRITE "${symbols}" "${changed}")
  execute_process(COMMAND env -i "PATH=$ENV{PATH}" "HOME=${WORK_DIR}" LC_ALL=C.UTF-8
      make -f debian/rules -f "${probe_rules}" velk-symbols-probe
    WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(WRITE "${symbols}" "${original}")
  file(REMOVE "${libdir}/libvelkprobe.so.0")
  message(STATUS "${name}: exit ${rc}\n${out}")
  if(expect STREQUAL "")
    if(NOT rc EQUAL 0)
      string(APPEND failures "${name}: the check fails on the package as built\n")
    endif()
  elseif(rc EQUAL 0)
    string(APPEND failures "${name}: the build lets it pass ('${expect}' is only a warning)\n")
  elseif(NOT out MATCHES "dpkg-gensymbols: error: ${expect}")
    string(APPEND failures "${name}: the build fails, but not with '${expect}'\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
