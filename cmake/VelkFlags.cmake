# The flag targets that every target of ours links.

# velk_warnings: every target of ours, tests and fixtures included.
add_library(velk_warnings INTERFACE)
target_compile_features(velk_warnings INTERFACE cxx_std_20)
target_compile_options(velk_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(VELK_SANITIZE)
  # Any finding ends the process, so a test cannot pass over one.
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(velk_warnings INTERFACE ${sanitizers})
  target_link_options(velk_warnings INTERFACE ${sanitizers})
endif()

# Fortification needs the optimiser to know object sizes: it is asked for
# in the optimised build types, and wherever the flags given from outside
# optimise, as a distribution's do (debhelper builds with the type None and
# dpkg-buildflags' -O2, and -D_FORTIFY_SOURCE=2, which -U takes back first
# so that the level 3 redefines nothing).
string(REGEX MATCHALL "(^| )-O[^ ]*" optimise_flags "${CMAKE_CXX_FLAGS}")
list(POP_BACK optimise_flags last_optimise_flag)
set(flags_optimise OFF)
if(last_optimise_flag AND NOT last_optimise_flag MATCHES "-O0$")
  set(flags_optimise ON)
endif()

# velk_shipped: what the shipped binaries add. Hardening, no C++ runtime,
# only the declared interface exported; --as-needed keeps the C++ runtime
# that the compiler driver offers out of NEEDED, since nothing uses it.
# Indirect branches may land only on marked instructions: each architecture
# has its own flag for it (CET's endbr64 on x86-64, BTI with return-address
# signing on aarch64), and the other's is refused.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86)$")
  set(VELK_BRANCH_PROTECTION -fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(VELK_BRANCH_PROTECTION -mbranch-protection=standard)
endif()
# clang 14 has no stack-clash protection for aarch64, and says the flag
# goes unused; there the shipped binaries go without it.
include(CheckCXXCompilerFlag)
set(CMAKE_REQUIRED_FLAGS -Werror)
check_cxx_compiler_flag(-fstack-clash-protection VELK_HAVE_STACK_CLASH_PROTECTION)
unset(CMAKE_REQUIRED_FLAGS)
if(VELK_HAVE_STACK_CLASH_PROTECTION)
  set(VELK_STACK_CLASH_PROTECTION -fstack-clash-protection)
endif()
add_library(velk_shipped INTERFACE)
target_link_libraries(velk_shipped INTERFACE velk_warnings)
target_compile_options(velk_shipped INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
  -fvisibility=hidden
  -fstack-protector-strong ${VELK_STACK_CLASH_PROTECTION} ${VELK_BRANCH_PROTECTION}
  -Wformat -Werror=format-security
  $<$<OR:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>,$<BOOL:${flags_optimise}>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)
target_link_options(velk_shipped INTERFACE
  LINKER:--as-needed LINKER:-O1 LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack LINKER:--enable-new-dtags)

# $<LINK_LIBRARY:NO_AS_NEEDED,lib> records lib in NEEDED even when nothing
# refers to it.
set(CMAKE_LINK_LIBRARY_USING_NO_AS_NEEDED
  "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_NO_AS_NEEDED_SUPPORTED TRUE)
