# Cross build for aarch64 with Debian's GNU cross compiler:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain/aarch64-linux-gnu-gcc.cmake
# The test-arm64 presets use it.
find_program(VELK_CROSS_CXX aarch64-linux-gnu-g++)
find_program(VELK_CROSS_CC aarch64-linux-gnu-gcc)
if(NOT VELK_CROSS_CXX OR NOT VELK_CROSS_CC)
  message(FATAL_ERROR "No aarch64-linux-gnu-g++. On Debian: apt-get install -y g++-aarch64-linux-gnu")
endif()
set(CMAKE_C_COMPILER ${VELK_CROSS_CC})
set(CMAKE_CXX_COMPILER ${VELK_CROSS_CXX})
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake)
