#pragma once
// The one place the renderer includes OpenGL from. On the desktop every entry point of OpenGL 3.3
// core is a pointer of ours, filled from the current context by gl::Load (a table of plain
// pointers costs a few kB; a loader library maps hundreds of kB of its own tables); the usual
// names (glDrawArrays, ...) stand for those pointers. In the browser, WebGL 2 is OpenGL ES 3.0,
// whose header Emscripten provides.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/glcorearb.h>

#include <string>
#include <string_view>

namespace wk::gl {

namespace fn {
#define WK_GL(type, name) extern type name;
#define WK_GL_OPTIONAL(type, name) extern type name;
#include "platform/render/GlFunctions.inc"
#undef WK_GL
#undef WK_GL_OPTIONAL
}  // namespace fn

// Fills every pointer from `resolve` (SDL_GL_GetProcAddress) for the current context; false
// with the name of the first 3.3 entry point it lacks in `missing`. Entry points of later
// versions stay null where the driver has none: ask Version/HasExtension before calling them.
bool Load(void* (*resolve)(const char*), std::string* missing);
// The current context's version as major * 10 + minor (33 for 3.3); 0 before Load or when the
// context cannot say.
int Version();
// Whether the current context lists the extension (names as "GL_ARB_get_program_binary").
bool HasExtension(std::string_view name);

}  // namespace wk::gl

#include "platform/render/GlNames.inc"
#endif
