# Fails when the program links a library that start-up does not use and that is loaded on first
# use instead (lib/Utility/Platform.h, OnDemandLibrary): linked, it and what it pulls in would be
# loaded at every start again.
#
#   cmake -DPROGRAM=<binary> -DREADELF=<readelf> -P CheckStartLinks.cmake
if(NOT PROGRAM OR NOT READELF)
  message(FATAL_ERROR "PROGRAM and READELF must be given")
endif()
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Cannot read the dynamic section of ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[(libcurl|libssl)[^]]*\\]" linked "${dynamic}")
if(linked)
  message(FATAL_ERROR "${PROGRAM} links what it loads on first use:\n${linked}")
endif()
