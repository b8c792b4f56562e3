# Fails when a source file of the project differs from the house formatting (.clang-format),
# listing the files; `clang-format -i FILE` mends one.
#
#   cmake -DSOURCE_DIR=<tree> -DCLANG_FORMAT=<program> -P CheckFormat.cmake
if(NOT SOURCE_DIR OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "SOURCE_DIR and CLANG_FORMAT must be given")
endif()

set(FOLDERS app lib res tests tools bench)
set(files "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp" "${SOURCE_DIR}/${folder}/*.cpp")
  list(APPEND files ${found})
endforeach()
# Fuzzing inputs are data, not code.
list(FILTER files EXCLUDE REGEX "^tests/fuzz/corpus/")
list(SORT files)

execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE complaints)
if(NOT rc EQUAL 0)
  # Each complaint starts with "file:line:col: error:"; name each file once.
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error:" spots "${complaints}")
  set(unformatted "")
  foreach(spot IN LISTS spots)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:$" "" file "${spot}")
    list(APPEND unformatted "${file}")
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  list(JOIN unformatted "\n  " named)
  message(FATAL_ERROR "Files not in the house formatting (run clang-format -i on them):\n  ${named}")
endif()
list(LENGTH files n)
message(STATUS "${n} files in the house formatting")
