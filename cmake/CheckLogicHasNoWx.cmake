# Fails when a toolkit name appears in a folder of logic (code that must build and run without a
# display: the runtime, the helpers, the model, the configuration core, the command-line tool).
# The link guard catches a logic library that links the toolkit; this catches the name itself
# (a forward declaration, a pointer type in a signature) before anyone leans on it.
#
#   cmake -DSOURCE_DIR=<tree> -P CheckLogicHasNoWx.cmake
cmake_policy(SET CMP0057 NEW)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()

set(LOGIC_FOLDERS lib/Utility lib/Softchip app/Common app/model app/config app/cli app/designer app/device)
# Folders that keep their windows beside their logic: only the files named *_ui.* may use the toolkit.
set(MIXED_FOLDERS app/designer)
# A toolkit class, macro or constant (wxWindow, wxID_ANY, wx_...) or a toolkit header.
set(WX_NAME "(^|[^A-Za-z0-9_])wx[A-Z_]|<wx/")

set(hits "")
set(count 0)
foreach(folder IN LISTS LOGIC_FOLDERS)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    message(FATAL_ERROR "Logic folder ${folder} is missing; update the list in ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp" "${SOURCE_DIR}/${folder}/*.cpp"
       "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.inc")
  if(folder IN_LIST MIXED_FOLDERS)
    list(FILTER files EXCLUDE REGEX "_ui\\.[a-z]+$")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${WX_NAME}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      string(APPEND hits "  ${file}: ${line}\n")
      math(EXPR count "${count} + 1")
    endforeach()
  endforeach()
endforeach()

if(count GREATER 0)
  message(FATAL_ERROR "${count} toolkit name(s) in logic folders; logic names windows only through "
                      "WindowRef and reaches the user through UserServices:\n${hits}")
endif()
message(STATUS "No toolkit names in: ${LOGIC_FOLDERS}")
