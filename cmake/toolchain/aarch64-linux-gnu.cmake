# What both aarch64 toolchains share: Debian's cross packages, which put
# the target's C and C++ libraries under /usr/aarch64-linux-gnu, and
# qemu-user to run what the build made. The programs run as
# `qemu-aarch64 -L <build>/emulator-root <program>` (below); -L is the command-line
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

# The emulator's root, in the build tree: qemu-user tries every path the
# program opens under its -L root first, and the host's after it. The
# cross packages keep the target's C and C++ libraries in
# ${VELK_TARGET_ROOT}/lib, the loader's last place to look; Debian's arm64
# C library (libc6:arm64, which libelf-dev:arm64 brings) is in
# /lib/aarch64-linux-gnu, its first, and may be another build of glibc,
# which the cross packages' loader cannot run with. This root gives the
# loader and the cross packages' libraries at those multiarch paths too, so
# that a program always runs on the cross packages' glibc; what they lack
# (libelf.so.1) is the host's arm64 package's.
get_property(in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
set(VELK_EMULATOR_ROOT ${CMAKE_BINARY_DIR}/emulator-root)
if(NOT in_try_compile)
  file(MAKE_DIRECTORY ${VELK_EMULATOR_ROOT}/lib ${VELK_EMULATOR_ROOT}/usr/lib)
  file(CREATE_LINK ${VELK_TARGET_ROOT}/lib/ld-linux-aarch64.so.1 ${VELK_EMULATOR_ROOT}/lib/ld-linux-aarch64.so.1 SYMBOLIC)
  file(CREATE_LINK ${VELK_TARGET_ROOT}/lib ${VELK_EMULATOR_ROOT}/lib/aarch64-linux-gnu SYMBOLIC)
  file(CREATE_LINK ${VELK_TARGET_ROOT}/lib ${VELK_EMULATOR_ROOT}/usr/lib/aarch64-linux-gnu SYMBOLIC)
endif()

# Building needs no emulator; the tests do, and say so when it is missing.
find_program(VELK_QEMU_AARCH64 qemu-aarch64)
if(VELK_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELK_QEMU_AARCH64} -L ${VELK_EMULATOR_ROOT})
endif()
set(VELK_EMULATOR_PACKAGE qemu-user)
# Debian's name for the target's architecture, in the names of its
# packages: libelf-dev:arm64.
set(VELK_TARGET_DEBIAN_ARCH arm64)
