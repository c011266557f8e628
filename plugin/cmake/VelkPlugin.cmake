# The build functions of the plugin kit, for velk-cli's libvelk.so; see
# velk-plugin(7). Used by this project's own default plugin, and installed
# with the CMake package velk, which defines velk::plugin (the header) and
# velk::cli (the program) before it includes this file. velk::plugin's
# properties VELK_PLUGIN_HEADER and VELK_PLUGIN_VERDICT name the header's
# file and the kit's verdict script, velk-plugin-verdict.

# The entry points, as velk/plugin.h lists them once (its
# VELK_PLUGIN_ENTRY_POINTS(X)), in velk-cli's order.
function(velk_plugin_entry_points out_var header)
  file(STRINGS "${header}" line REGEX "^#define VELK_PLUGIN_ENTRY_POINTS\\(X\\) ")
  string(REGEX MATCHALL "X\\([A-Za-z_][A-Za-z_0-9]*\\)" names "${line}")
  list(TRANSFORM names REPLACE "^X\\((.*)\\)$" "\\1")
  if(NOT names)
    message(FATAL_ERROR "${header} lists no entry points (VELK_PLUGIN_ENTRY_POINTS)")
  endif()
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

# velk_add_plugin(<target> <source>... [ENTRY_POINTS_FROM <library> <name>...])
#
# A MODULE library whose file is libvelk.so, with no soname, exporting the
# four entry points of velk/plugin.h and nothing else. Every plugin has the
# same file name, so each is written in a folder of its own,
# <target>/libvelk.so below the calling folder's binary folder (below
# CMAKE_LIBRARY_OUTPUT_DIRECTORY where the project sets one): two plugins
# of one folder never write the same file. It has debug information (-g)
# unless the project's flags for its build type name a -g option of their
# own (-g0 among them): velk-plugin-check reads the signatures from it. Its
# build fails when a definition does not match its declaration (the
# missing-declaration warnings are errors, and where the source left out
# velk/plugin.h, the kit's compile wrapper says to include it), when one of
# the four is not defined (--require-defined), and when any other reference
# is left unresolved (-z defs), so that velk-cli, which binds every reference at the open,
# never meets such a library.
#
# Entry points that a library linked to the plugin defines instead are named
# after ENTRY_POINTS_FROM, with that library first: --require-defined is not
# satisfied by a definition in a shared library, so the plugin refers to
# each of them instead. The link then fails when the library lacks one, and
# the library stays needed under --as-needed.
function(velk_add_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENTRY_POINTS_FROM")
  get_target_property(header velk::plugin VELK_PLUGIN_HEADER)
  velk_plugin_entry_points(defined "${header}")
  set(taken "")
  if(arg_ENTRY_POINTS_FROM)
    list(POP_FRONT arg_ENTRY_POINTS_FROM library)
    set(taken ${arg_ENTRY_POINTS_FROM})
    foreach(name IN LISTS taken)
      if(NOT name IN_LIST defined)
        message(FATAL_ERROR "velk_add_plugin: ${name} is not an entry point")
      endif()
    endforeach()
    list(REMOVE_ITEM defined ${taken})
  endif()
  add_library(${target} MODULE ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE velk::plugin)

  # The export map: what the plugin defines is global, all else local.
  set(map "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
  set(globals "")
  if(defined)
    list(JOIN defined ";\n    " globals)
    set(globals "  global:\n    ${globals};\n")
  endif()
  file(CONFIGURE OUTPUT "${map}" CONTENT "{\n${globals}  local:\n    *;\n};\n")
  set(required "")
  foreach(name IN LISTS defined)
    list(APPEND required "LINKER:--require-defined=${name}")
  endforeach()
  target_link_options(${target} PRIVATE LINKER:-z,defs "LINKER:--version-script=${map}" ${required})

  if(taken)
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    set(extension cpp)
    if(C IN_LIST languages)
      set(extension c)
    endif()
    list(JOIN taken "(void);\nvoid " declarations)
    list(JOIN taken ", " addresses)
    set(references "${CMAKE_CURRENT_BINARY_DIR}/${target}_entry_points.${extension}")
    file(CONFIGURE OUTPUT "${references}" CONTENT "/* The entry points that ${library} defines for ${target}. */
#ifdef __cplusplus
extern \"C\" {
#endif
void ${declarations}(void);
#ifdef __cplusplus
}
#endif
static void (*const entry_points[])(void) __attribute__((used)) = {${addresses}};
")
    target_sources(${target} PRIVATE "${references}")
    target_link_libraries(${target} PRIVATE ${library})
  endif()

  # clang warns of a C++ function with no declaration under the C name.
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:C>:-Werror=missing-prototypes>
    $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Werror=missing-declarations>
    $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-Werror=missing-prototypes>)
  velk_plugin_debug_info(${target})
  # The compiles through the kit's wrapper, which names velk/plugin.h where
  # a source left it out, before any launcher of the project's own.
  get_target_property(compile velk::plugin VELK_PLUGIN_COMPILE)
  foreach(language C CXX)
    get_target_property(launcher ${target} ${language}_COMPILER_LAUNCHER)
    if(NOT launcher)
      set(launcher "")
    endif()
    set_property(TARGET ${target} PROPERTY ${language}_COMPILER_LAUNCHER sh "${compile}" ${launcher})
  endforeach()
  if(CMAKE_LIBRARY_OUTPUT_DIRECTORY)
    set(folder "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${target}")
  else()
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "lib"
    OUTPUT_NAME velk
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${folder}"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${map}")
endfunction()

# -g for the C and C++ sources of target, in each configuration whose
# flags (CMAKE_<LANG>_FLAGS and CMAKE_<LANG>_FLAGS_<CONFIG>) have no -g
# option: a flag of the project's own, -g0 or -g1 say, is left to decide.
# The target's own compile options come after these flags, so -g there
# would override them.
function(velk_plugin_debug_info target)
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(configs ${CMAKE_CONFIGURATION_TYPES})
  else()
    set(configs "${CMAKE_BUILD_TYPE}")
  endif()
  set(debug_option "(^| )-g")
  foreach(language C CXX)
    if("${CMAKE_${language}_FLAGS}" MATCHES "${debug_option}")
      continue()
    endif()
    set(without "")
    foreach(config IN LISTS configs)
      string(TOUPPER "${config}" upper)
      if(NOT "${CMAKE_${language}_FLAGS_${upper}}" MATCHES "${debug_option}")
        list(APPEND without "${config}")
      endif()
    endforeach()
    if(NOT multi_config AND without STREQUAL "${CMAKE_BUILD_TYPE}")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:${language}>:-g>)
    elseif(without)
      list(JOIN without "," without)
      target_compile_options(${target} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:${language}>,$<CONFIG:${without}>>:-g>)
    endif()
  endforeach()
endfunction()

# velk_add_plugin_test(<target> [NAME <name>] [EXPECT <file>])
#
# A test named <name> (by default <target>) that runs the kit's verdict,
# velk-plugin-verdict, on the plugin's file: velk-plugin-check
# (velk::plugin_check) with --which, then velk::cli with the plugin's
# folder first on LD_LIBRARY_PATH. It passes when the checker finds no
# error, the program exits 0, the file the loader opened as libvelk.so is
# the plugin's (not another one along the search path, such as an
# installed default, which would print its own lines just as well), and
# its output is the four lines (with EXPECT, those of file, relative to the
# calling folder) and nothing else. The checker gets the options of
# VELK_PLUGIN_CHECK_FLAGS, as it is where the function is called, before
# its own. In a cross build the checker judges the file for the target's
# machine (--machine), and velk::cli, which must then be the target's (the
# package's in the sysroot), runs under CMAKE_CROSSCOMPILING_EMULATOR;
# without an emulator the run is skipped, with the reason. Where the
# checker was not built (no libelf), configuring says so and the test runs
# without it.
function(velk_add_plugin_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPECT;NAME" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velk_add_plugin_test(${target}): unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(name ${target})
  if(DEFINED arg_NAME)
    set(name ${arg_NAME})
  endif()
  get_target_property(verdict velk::plugin VELK_PLUGIN_VERDICT)
  set(args --cli $<TARGET_FILE:velk::cli>)
  if(DEFINED arg_EXPECT)
    get_filename_component(expect "${arg_EXPECT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args --expect "${expect}")
  endif()
  if(TARGET velk::plugin_check)
    list(APPEND args --check $<TARGET_FILE:velk::plugin_check>)
  else()
    message(STATUS "velk_add_plugin_test(${target}): no velk-plugin-check, the test runs without it")
    list(APPEND args --no-check)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # The names of uname -m, which velk-plugin-check's --machine takes.
    string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" machine)
    string(REGEX REPLACE "^(arm64|armv8.*)$" "aarch64" machine "${machine}")
    string(REGEX REPLACE "^amd64$" "x86_64" machine "${machine}")
    list(APPEND args --machine "${machine}")
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
        list(APPEND args --emulator "${word}")
      endforeach()
    else()
      set(reason "a cross build for ${machine} without CMAKE_CROSSCOMPILING_EMULATOR, which would run velk-cli of that machine (qemu-${machine} -L <sysroot>, say)")
      message(STATUS "velk_add_plugin_test(${target}): the run is skipped: ${reason}")
      list(APPEND args --no-run "${reason}")
    endif()
  endif()
  # Not through the emulator: the verdict is a script of the build machine.
  add_test(NAME ${name} COMMAND sh "${verdict}" ${args} $<TARGET_FILE:${target}> ${VELK_PLUGIN_CHECK_FLAGS})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
