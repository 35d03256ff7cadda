#pragma once
// The one place the renderer includes OpenGL from: libepoxy resolves the entry points of
// whatever context is current, so nothing needs loading by hand. In the browser, WebGL 2 is
// OpenGL ES 3.0, whose header Emscripten provides.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
