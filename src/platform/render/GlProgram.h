#pragma once
// A linked shader program with its uniform locations looked up once. Shaders keep to what GLSL ES
// 3.00 also has (attribute locations in the source, no uniform blocks or geometry stages), so the
// same sources port to phones by changing the version line.
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/Math.h"
#include "platform/render/Gl.h"

namespace wk {

class GlProgram {
 public:
  GlProgram() = default;
  // The program must have been released before the context went: no GL call here.
  ~GlProgram() = default;
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links, or loads the program linked by an earlier run from the cache folder;
  // false with the compiler's log logged under `name`.
  bool Build(std::string_view name, std::string_view vertex_body, std::string_view fragment_body);
  // Deletes the program (while its context is still current).
  void Release();
  void Use() const { glUseProgram(id_); }
  GLuint id() const { return id_; }
  bool ok() const { return id_ != 0; }

  GLint Location(const char* uniform);
  void Set(const char* u, float v) { glUniform1f(Location(u), v); }
  void Set(const char* u, int v) { glUniform1i(Location(u), v); }
  void Set(const char* u, const Vec2& v) { glUniform2f(Location(u), v.x, v.y); }
  void Set(const char* u, const Vec3& v) { glUniform3f(Location(u), v.x, v.y, v.z); }
  void Set(const char* u, const Vec4& v) { glUniform4f(Location(u), v.x, v.y, v.z, v.w); }
  void Set(const char* u, const glm::mat4& m);

  // The version line and defaults every shader of ours starts with.
  static const char* Prelude();

  // Where linked programs are kept between runs (see GlProgramCache.h); empty (the default)
  // keeps none. Drivers without program binaries (WebGL among them) always compile.
  static void SetCacheFolder(std::string folder);
  // Lets the driver free its GLSL compiler's memory (on Mesa the built-in function library,
  // ~6.6 MB, made by the first compile of a run and otherwise held until exit) if anything was
  // compiled since the last call; a later compile brings it back. True when it was in use.
  static bool ReleaseCompiler();

 private:
  GLuint id_ = 0;
  std::string name_;
  std::unordered_map<std::string, GLint> locations_;
};

}  // namespace wk
