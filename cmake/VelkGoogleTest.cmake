# velk_googletest(<install_hint>)
#
# Gives the targets GTest::gtest and GTest::gtest_main. A native build takes
# the installed GoogleTest (libgtest-dev); a cross build finds no library
# for its target there, and builds one from the sources that Debian's
# googletest package ships. install_hint says, in the message, how to
# install what the suite needs when neither is there.
function(velk_googletest install_hint)
  set(sources /usr/src/googletest)
  if(NOT CMAKE_CROSSCOMPILING)
    # GLOBAL: the suites in tests/ link the targets too.
    find_package(GTest GLOBAL)
    if(NOT GTest_FOUND)
      message(FATAL_ERROR "The test suite needs GoogleTest and more. On Debian, "
        "${install_hint} "
        "(or configure without BUILD_TESTING to build and run only the programs and libraries)")
    endif()
    return()
  endif()
  if(NOT EXISTS ${sources}/CMakeLists.txt)
    message(FATAL_ERROR "A cross build of the test suite builds GoogleTest from its sources, "
      "in ${sources}. On Debian: apt-get install -y googletest")
  endif()
  # Its options read these, as the policy of CMake 3.13 on lets them.
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
  set(BUILD_GMOCK OFF)
  set(INSTALL_GTEST OFF)
  add_subdirectory(${sources} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Not our code: its warnings are its maintainers' to fix.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
endfunction()
