# Fails when a shipped program defines a function that only tests may call: the port overrides
# that send device traffic to loopback servers, and the switch that drops the certificate pin
# check, exist in test builds alone.
#
#   cmake -DPROGRAM=<binary> -DNM=<nm> -P CheckNoTestHooks.cmake
if(NOT PROGRAM OR NOT NM)
  message(FATAL_ERROR "PROGRAM and NM must be given")
endif()
execute_process(COMMAND ${NM} -C --defined-only ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Cannot read the symbols of ${PROGRAM}")
endif()
# A plain search: a regular expression over the megabytes of a program's symbol list takes
# minutes in CMake.
set(hooks "")
foreach(name IN ITEMS SetDefaultPortsForTest SetPinCheckUnavailableForTest RemapForTest)
  string(FIND "${symbols}" "${name}" at)
  if(NOT at EQUAL -1)
    list(APPEND hooks ${name})
  endif()
endforeach()
if(hooks)
  message(FATAL_ERROR "${PROGRAM} defines test-only functions: ${hooks}")
endif()
