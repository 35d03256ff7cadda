# The game in a browser: the renderer, the HUD and the page's backend (canvas, WebGL 2, touch,
# pointer and keys, visibility, IndexedDB, fetch) over the same game libraries, linked into
# wildkin.js + wildkin.wasm + wildkin.data, and the page around them in ${WEB_SITE}.
set(WEB_SITE ${CMAKE_BINARY_DIR}/site)

file(GLOB WEB_BACKEND_SOURCES CONFIGURE_DEPENDS src/platform/render/*.cpp src/platform/webpage/*.cpp)
add_library(wildkin_platform_web STATIC ${WEB_BACKEND_SOURCES})
target_compile_options(wildkin_platform_web PRIVATE ${WILDKIN_WARNINGS})
target_link_libraries(wildkin_platform_web PUBLIC wildkin_platform PRIVATE web_imgui PkgConfig::STB)

add_executable(wildkin-web src/app/web_main.cpp)
target_compile_options(wildkin-web PRIVATE ${WILDKIN_WARNINGS})
target_link_libraries(wildkin-web PRIVATE wildkin_runner wildkin_platform_web)
set_target_properties(wildkin-web PROPERTIES OUTPUT_NAME wildkin SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE})
set(WEB_FONTS /usr/share/fonts/truetype/dejavu)
target_link_options(wildkin-web PRIVATE
  -O2 -fexceptions
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
  -sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString,stringToUTF8,lengthBytesUTF8]
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/storage.js"
  "SHELL:--preload-file ${WILDKIN_CONTENT_DIR}@/content"
  "SHELL:--preload-file ${WEB_FONTS}/DejaVuSans.ttf@${WEB_FONTS}/DejaVuSans.ttf"
  "SHELL:--preload-file ${WEB_FONTS}/DejaVuSans-Bold.ttf@${WEB_FONTS}/DejaVuSans-Bold.ttf")
# The content is packed at link time: relink when it changes.
file(GLOB_RECURSE WEB_CONTENT_FILES CONFIGURE_DEPENDS ${WILDKIN_CONTENT_DIR}/*)
set_property(TARGET wildkin-web APPEND PROPERTY LINK_DEPENDS ${WEB_CONTENT_FILES}
  ${CMAKE_SOURCE_DIR}/web/storage.js)

add_custom_command(TARGET wildkin-web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/index.html ${WEB_SITE}/index.html
  VERBATIM)
