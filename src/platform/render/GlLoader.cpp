#include <cstring>

#include "platform/render/Gl.h"

#define WK_GL(type, name) type name = nullptr;
#define WK_GL_OPTIONAL(type, name) type name = nullptr;
#include "platform/render/GlFunctions.inc"
#undef WK_GL
#undef WK_GL_OPTIONAL

namespace wk::gl {
namespace {

struct Entry {
  const char* name;
  void** slot;
  bool required;
};

// `name` is the macro's own argument, so it is the GL name, not the pointer it stands for.
#define WK_GL(type, name) {#name, reinterpret_cast<void**>(&name), true},
#define WK_GL_OPTIONAL(type, name) {#name, reinterpret_cast<void**>(&name), false},
const Entry kEntries[] = {
#include "platform/render/GlFunctions.inc"
};
#undef WK_GL
#undef WK_GL_OPTIONAL

int g_version = 0;

}  // namespace

bool Load(void* (*resolve)(const char*), std::string* missing) {
  g_version = 0;
  bool ok = true;
  for (const Entry& e : kEntries) {
    *e.slot = resolve(e.name);
    if (!*e.slot && e.required && ok) {
      ok = false;
      if (missing) *missing = e.name;
    }
  }
  if (!ok || !glGetIntegerv) return false;
  // A context older than 3.0 cannot answer these: it is then 0, too old.
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  while (glGetError() != GL_NO_ERROR) {
  }
  g_version = major * 10 + minor;
  return true;
}

int Version() {
  return g_version;
}

bool HasExtension(std::string_view name) {
  if (g_version < 30 || !glGetStringi) return false;
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (ext && name == ext) return true;
  }
  return false;
}

}  // namespace wk::gl
