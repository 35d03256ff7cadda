# The libraries of the browser build. Emscripten has no system packages to find, so Bullet, SQLite
# and Dear ImGui are compiled here from the Debian sources scripts/web-deps unpacked into
# build-web/deps; the header-only ones (nlohmann-json, glm, stb) are read from Debian's include
# folders through a folder of links, so no other host header leaks into the build.
set(WEB_DEPS ${CMAKE_BINARY_DIR}/deps)
if(NOT EXISTS ${WEB_DEPS}/.sources-ready)
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/web-deps ${WEB_DEPS}
    RESULT_VARIABLE deps_result)
  if(NOT deps_result EQUAL 0)
    message(FATAL_ERROR "The library sources of the browser build could not be fetched")
  endif()
endif()

set(WEB_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${WEB_HEADERS})
foreach(dir nlohmann glm stb)
  if(NOT EXISTS ${WEB_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${WEB_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

# Third-party code is not ours to warn about.
set(WEB_LIB_FLAGS -w -O2)

file(GLOB_RECURSE WEB_BULLET_SOURCES
  ${WEB_DEPS}/bullet/src/LinearMath/*.cpp
  ${WEB_DEPS}/bullet/src/BulletCollision/*.cpp
  ${WEB_DEPS}/bullet/src/BulletDynamics/*.cpp)
add_library(web_bullet STATIC ${WEB_BULLET_SOURCES})
target_include_directories(web_bullet SYSTEM PUBLIC ${WEB_DEPS}/bullet/src)
target_compile_options(web_bullet PRIVATE ${WEB_LIB_FLAGS})
add_library(PkgConfig::BULLET ALIAS web_bullet)

add_library(web_sqlite STATIC ${WEB_DEPS}/sqlite/sqlite3.c)
target_include_directories(web_sqlite SYSTEM PUBLIC ${WEB_DEPS}/sqlite)
# One thread, no extensions to load: the browser has neither.
target_compile_definitions(web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DEFAULT_MEMSTATUS=0)
target_compile_options(web_sqlite PRIVATE ${WEB_LIB_FLAGS})
add_library(PkgConfig::SQLITE ALIAS web_sqlite)

add_library(web_imgui STATIC ${WEB_DEPS}/imgui/imgui.cpp ${WEB_DEPS}/imgui/imgui_draw.cpp
  ${WEB_DEPS}/imgui/imgui_tables.cpp ${WEB_DEPS}/imgui/imgui_widgets.cpp
  ${WEB_DEPS}/imgui/backends/imgui_impl_opengl3.cpp)
target_include_directories(web_imgui SYSTEM PUBLIC ${WEB_DEPS}/imgui ${WEB_DEPS}/imgui/backends)
target_compile_definitions(web_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_compile_options(web_imgui PRIVATE ${WEB_LIB_FLAGS})

add_library(web_header_libs INTERFACE)
target_include_directories(web_header_libs SYSTEM INTERFACE ${WEB_HEADERS} ${WEB_HEADERS}/stb)
add_library(nlohmann_json::nlohmann_json ALIAS web_header_libs)
add_library(glm::glm ALIAS web_header_libs)
add_library(PkgConfig::STB ALIAS web_header_libs)
# Downloads go through the browser's fetch (src/platform/webpage), not libcurl; one thread.
add_library(web_nothing INTERFACE)
add_library(PkgConfig::CURL ALIAS web_nothing)
add_library(Threads::Threads ALIAS web_nothing)
