# Shared CMake helpers: library guard against wx GUI links, and one way to add a test.
# Non-GUI libraries (Utility, Softchip, the configuration core) get no wx include path at all,
# so a stray wx GUI header there fails the build.


# glx_add_test(NAME name SOURCES ... LIBS ... [GUI])
# One GoogleTest executable per layer; GUI tests get the "gui" label and run under Xvfb.
function(glx_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  include(GoogleTest)
  set(labels unit)
  set(timeout 600)
  if(T_GUI)
    set(labels gui)
    # A GUI test takes seconds; one that waits longer is stuck on the shared display and is
    # better ended (and run again by ./test) than left to hold up the run.
    set(timeout 180)
  endif()
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
    DISCOVERY_TIMEOUT 60)
endfunction()
