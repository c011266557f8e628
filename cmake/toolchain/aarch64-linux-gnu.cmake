# What both aarch64 toolchains share: Debian's cross packages, which put
# the target's C and C++ libraries under /usr/aarch64-linux-gnu, and
# qemu-user to run what the build made. The programs run as
# `qemu-aarch64 -L /usr/aarch64-linux-gnu <program>`; -L is the command-line
# form of QEMU_LD_PREFIX, which would otherwise be passed on to the program's
# own environment. Nothing is registered with binfmt_misc: that would change
# the whole host, and a container shares it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VELK_TARGET_ROOT /usr/aarch64-linux-gnu)
if(NOT EXISTS ${VELK_TARGET_ROOT}/include/stdio.h)
  message(FATAL_ERROR "No aarch64 C library in ${VELK_TARGET_ROOT}. On Debian: "
    "apt-get install -y g++-aarch64-linux-gnu")
endif()

# Libraries, headers and CMake packages of the target only; the programs
# that run during the build are the host's. The target's C and C++
# libraries are the cross packages' under VELK_TARGET_ROOT; other libraries
# of the target are Debian's own arm64 packages (libelf-dev:arm64, with
# arm64 added as a foreign architecture), whose files sit beside the host's
# under / in the target's multiarch folder, /usr/lib/aarch64-linux-gnu
# (CMAKE_LIBRARY_ARCHITECTURE, from the compiler), and in /usr/include.
# The host's own libraries, in /usr/lib/x86_64-linux-gnu, are never found.
set(CMAKE_FIND_ROOT_PATH ${VELK_TARGET_ROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Building needs no emulator; the tests do, and say so when it is missing.
find_program(VELK_QEMU_AARCH64 qemu-aarch64)
if(VELK_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELK_QEMU_AARCH64} -L ${VELK_TARGET_ROOT})
endif()
set(VELK_EMULATOR_PACKAGE qemu-user)
# Debian's name for the target's architecture, in the names of its
# packages: libelf-dev:arm64.
set(VELK_TARGET_DEBIAN_ARCH arm64)
