# Cross build for aarch64 with the host's clang, --target=aarch64-linux-gnu:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain/aarch64-linux-gnu-clang.cmake
# clang brings the code generator; the target's C and C++ libraries, start
# files and linker come from Debian's GNU cross packages, which it finds by
# the triple. The test-arm64-clang presets use it.
find_program(VELK_CROSS_CLANG clang++)
if(NOT VELK_CROSS_CLANG)
  message(FATAL_ERROR "No clang++. On Debian: apt-get install -y clang")
endif()
find_program(VELK_CROSS_LD aarch64-linux-gnu-ld)
if(NOT VELK_CROSS_LD OR NOT EXISTS /usr/aarch64-linux-gnu/include/c++)
  message(FATAL_ERROR "No aarch64 linker or C++ library for clang. On Debian: "
    "apt-get install -y g++-aarch64-linux-gnu")
endif()
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake)
