cmake_policy(VERSION 3.25)
# Runs PROBE (through EMULATOR, when set) with ARGS and checks that it was
# ended by SIGNAL, as CMake names it ("Subprocess aborted", "Segmentation
# fault"), with MESSAGE on standard error unless that is empty: the
# hardening stopped what the probe does. With HOST_KERNEL, the probe needs
# the host kernel's own stack, which an emulator does not give it.
if(HOST_KERNEL AND EMULATOR)
  message(STATUS "SKIP: under ${EMULATOR} the probe's stack is the emulator's, not one the kernel grows")
  return()
endif()
execute_process(COMMAND ${EMULATOR} "${PROBE}" ${ARGS}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result STREQUAL SIGNAL)
  message(FATAL_ERROR "hardening_probe ${ARGS}: '${result}', not '${SIGNAL}': nothing stopped it\n${out}${err}")
endif()
if(NOT MESSAGE STREQUAL "" AND NOT err MATCHES "${MESSAGE}")
  message(FATAL_ERROR "hardening_probe ${ARGS}: standard error lacks '${MESSAGE}':\n${err}")
endif()
