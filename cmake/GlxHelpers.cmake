# Shared CMake helpers: library guard against wx links, and one way to add a test.
# Non-GUI libraries (Utility, Softchip, the configuration core) get no wx include path at all,
# so a stray wx GUI header there fails the build; glx_logic_library() also fails the configure
# step when such a library links wx, directly or through a library it links.

# glx_logic_library(target...)
# Marks libraries that must build and link without wx. The check runs once every target exists.
# They also share one set of precompiled headers (JSON and the standard library, parsed by
# nearly every file), made once for glx_utility, which every other one links.
set(GLX_LOGIC_PCH_HEADERS <nlohmann/json.hpp> <chrono> <filesystem> <functional> <map> <memory> <mutex>
                          <optional> <set> <string> <string_view> <vector>)
function(glx_logic_library)
  set_property(GLOBAL APPEND PROPERTY GLX_LOGIC_LIBRARIES ${ARGN})
  foreach(lib IN LISTS ARGN)
    if(lib STREQUAL "glx_utility")
      target_precompile_headers(glx_utility PRIVATE ${GLX_LOGIC_PCH_HEADERS})
    else()
      target_precompile_headers(${lib} REUSE_FROM glx_utility)
    endif()
  endforeach()
endfunction()

# Collects into out_var every target and plain library name that target links, transitively.
function(_glx_link_closure target out_var)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    if(TARGET ${item})
      get_target_property(type ${item} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${item} LINK_LIBRARIES)
        if(direct)
          list(APPEND links ${direct})
        endif()
      endif()
      get_target_property(iface ${item} INTERFACE_LINK_LIBRARIES)
      if(iface)
        list(APPEND links ${iface})
      endif()
      foreach(link IN LISTS links)
        # Generator expressions such as $<LINK_ONLY:x> name the library inside.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(NOT link MATCHES "^\\$<")
          list(APPEND queue "${link}")
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out_var} "${seen}" PARENT_SCOPE)
endfunction()

function(_glx_check_logic_libraries)
  get_property(libs GLOBAL PROPERTY GLX_LOGIC_LIBRARIES)
  set(wx_items ${wxWidgets_LIBRARIES})
  foreach(lib IN LISTS libs)
    _glx_link_closure(${lib} closure)
    foreach(item IN LISTS closure)
      get_filename_component(leaf "${item}" NAME)
      if(item STREQUAL "glx_wxcustom" OR (wx_items AND item IN_LIST wx_items)
         OR leaf MATCHES "^(-l)?(lib)?wx_")
        message(FATAL_ERROR "${lib} is a library without a GUI but links ${item}")
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _glx_check_logic_libraries)


# glx_add_test(NAME name SOURCES ... LIBS ... [GUI])
# One GoogleTest executable per layer; GUI tests get the "gui" label and run under Xvfb.
# Every test target takes the precompiled GoogleTest, JSON (and, when it links the widgets,
# wx) headers of tests/CMakeLists.txt instead of parsing them in each file.
function(glx_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(widgets OFF)
  foreach(lib IN LISTS T_LIBS)
    _glx_link_closure(${lib} closure)
    if("glx_wxcustom" IN_LIST closure)
      set(widgets ON)
    endif()
  endforeach()
  if(widgets)
    target_precompile_headers(${T_NAME} REUSE_FROM glx_test_pch_wx)
  else()
    target_precompile_headers(${T_NAME} REUSE_FROM glx_test_pch)
  endif()
  include(GoogleTest)
  set(labels unit)
  set(timeout 600)
  if(T_GUI)
    set(labels gui)
    # A GUI test takes seconds even on a busy machine; the program-boot driver ends a stuck
    # run after its own deadline with a report, well before this.
    set(timeout 180)
  endif()
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
    DISCOVERY_TIMEOUT 60)
endfunction()
