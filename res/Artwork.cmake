# Built-in pictures: drawn by artgen at build time, or the maker's artwork from GLX_ARTWORK_DIR.
set(GLX_ARTWORK_DIR "" CACHE PATH "Folder of the maker's artwork: NAME.png replaces the drawn picture NAME (same size)")
set(ARTWORK_DATA_CPP ${CMAKE_BINARY_DIR}/generated/ArtworkData.cpp)
set(ARTGEN_ARGS --cpp ${ARTWORK_DATA_CPP})
set(ARTWORK_OVERRIDES "")
if(GLX_ARTWORK_DIR)
  file(GLOB ARTWORK_OVERRIDES CONFIGURE_DEPENDS ${GLX_ARTWORK_DIR}/*.png)
  list(APPEND ARTGEN_ARGS --override-dir ${GLX_ARTWORK_DIR})
endif()
add_custom_command(
  OUTPUT ${ARTWORK_DATA_CPP}
  COMMAND artgen ${ARTGEN_ARGS}
  DEPENDS artgen ${ARTWORK_OVERRIDES}
  COMMENT "Drawing the built-in pictures"
  VERBATIM)
add_library(glx_artwork STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Artwork.cpp ${ARTWORK_DATA_CPP})
target_include_directories(glx_artwork PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
