#pragma once
// The one place the renderer includes OpenGL from: libepoxy resolves the entry points of
// whatever context is current, so nothing needs loading by hand.
#include <epoxy/gl.h>
