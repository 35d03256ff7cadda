/*
 * Turns a pair of shader bodies into a linked GL program and remembers its uniform locations.
 * Build puts the prelude before both bodies, tries the binary kept from an earlier run, and
 * otherwise compiles, links and stores the result for the next start. The cache folder, the
 * driver's names and the compiler-used flag are shared by all programs of the process, so the
 * folder has to be set before the first Build that should profit from it. Everything but the
 * prelude and the folder setter may call GL and needs a current context.
 */
#include "platform/render/GlProgram.h"

#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/core/Log.h"
#include "platform/graphics/GlProgramCache.h"

namespace wk {
namespace {

bool& CompilerUsed() {
  static bool used = false;
  return used;
}

std::string& CacheFolder() {
  static std::string folder;
  return folder;
}

// The driver's names, part of every program's cache key; empty when the driver cannot hand
// programs back as binaries (or this build does not ask it to).
const std::string& CacheDriver() {
  // Worked out once, on the first call, and kept for the run. Build asks only after it has found a
  // cache folder set.
  static const std::string driver = [] {
#ifdef __EMSCRIPTEN__
    return std::string();
#else
    GLint formats = 0;
    const bool binaries = gl::Version() >= 41 || gl::HasExtension("GL_ARB_get_program_binary");
    // The entry points are tested as well as the version, since a null one would crash when
    // called.
    if (binaries && glGetProgramBinary && glProgramBinary && glProgramParameteri)
      glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0) return std::string();
    std::string names;
    for (GLenum which : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
      const auto* text = reinterpret_cast<const char*>(glGetString(which));
      // The line break keeps neighbouring names apart: "ab" then "c" must not read the same as "a"
      // then "bc".
      names.append(text ? text : "?").append(1, '\n');
    }
    return names;
#endif
  }();
  return driver;
}

// A program linked from the cached binary of `key`, or 0 (nothing cached, or the driver
// refuses what is: it checks the binary against its own build).
GLuint LoadCached(const std::string& key) {
#ifdef __EMSCRIPTEN__
  (void)key;
  return 0;
#else
  const std::optional<ProgramBinary> binary = LoadProgramCache(CacheFolder(), key);
  if (!binary) return 0;
  GLuint p = glCreateProgram();
  glProgramBinary(p, GLenum(binary->format), binary->bytes.data(), GLsizei(binary->bytes.size()));
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  // A refused binary shows up as a failed link. Build then compiles from source and saves the new
  // binary under the same key.
  if (ok) return p;
  glDeleteProgram(p);
  return 0;
#endif
}

void SaveCached(GLuint p, const std::string& key, const std::string& name) {
#ifdef __EMSCRIPTEN__
  (void)p, (void)key, (void)name;
#else
  GLint size = 0;
  glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &size);
  if (size <= 0) return;
  ProgramBinary binary;
  binary.bytes.resize(size_t(size));
  GLenum format = 0;
  GLsizei got = 0;
  glGetProgramBinary(p, size, &got, &format, binary.bytes.data());
  if (got <= 0) return;
  // The driver may write fewer bytes than it announced, so only those written are kept.
  binary.bytes.resize(size_t(got));
  binary.format = uint32_t(format);
  std::string error;
  // A full disk or a read-only folder costs only the next start's compile: said once a run.
  static bool told = false;
  // The save is tried for every program; `told` silences only the message.
  if (!SaveProgramCache(CacheFolder(), key, binary, error) && !told) {
    told = true;
    Log::Error("Shader \"" + name + "\" is not kept for the next start: " + error);
  }
#endif
}

GLuint Compile(GLenum kind, const std::string& source, const std::string& name) {
  GLuint s = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so the text is terminated even when the driver reports a log
    // length of 0.
    std::vector<char> log(size_t(std::max(len, 1)));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    Log::Error("Shader \"" + name + "\" (" + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
               ") does not compile: " + std::string(log.data()));
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

void GlProgram::Release() {
  if (id_) glDeleteProgram(id_);
  id_ = 0;
  locations_.clear();
}

const char* GlProgram::Prelude() {
  // GLSL 3.30 on the desktop; "#version 300 es" takes the same bodies on phones and in browsers,
  // where shadow samplers have no default precision.
#ifdef __EMSCRIPTEN__
  return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
         "precision highp sampler2DShadow;\n";
#else
  return "#version 330 core\nprecision highp float;\n";
#endif
}

void GlProgram::SetCacheFolder(std::string folder) {
  CacheFolder() = std::move(folder);
}

// The flag is shared, so one call covers the compiles of all programs. It returns true even where
// the driver has no such call to make.
bool GlProgram::ReleaseCompiler() {
  if (!CompilerUsed()) return false;
  CompilerUsed() = false;
#ifndef __EMSCRIPTEN__
  if (glReleaseShaderCompiler &&
      (gl::Version() >= 41 || gl::HasExtension("GL_ARB_ES2_compatibility")))
    glReleaseShaderCompiler();
#endif
  return true;
}

bool GlProgram::Build(std::string_view name, std::string_view vertex_body,
                      std::string_view fragment_body) {
  name_ = name;
  const std::string prelude = Prelude();
  // The prelude has to come first: GLSL accepts nothing but blanks and comments before #version.
  const std::string vertex = prelude + std::string(vertex_body);
  const std::string fragment = prelude + std::string(fragment_body);
  const bool cached = !CacheFolder().empty() && !CacheDriver().empty();
  // The key is made from the full sources, prelude included, together with the driver's names.
  const std::string key = cached ? ProgramCacheKey(CacheDriver(), vertex, fragment) : "";
  if (cached) {
    if (GLuint p = LoadCached(key)) {
      if (id_) glDeleteProgram(id_);
      id_ = p;
      locations_.clear();
      return true;
    }
  }
  // Set before compiling, so a failed compile counts too; a program loaded from the cache returns
  // above and leaves it alone.
  CompilerUsed() = true;
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name_);
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, name_) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
#ifndef __EMSCRIPTEN__
  // The hint takes effect at the next link, so it must come before glLinkProgram.
  if (cached) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
  glLinkProgram(p);
  // Both are still attached, so GL only marks them here and frees them along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(size_t(std::max(len, 1)));
    glGetProgramInfoLog(p, len, nullptr, log.data());
    Log::Error("Shader \"" + name_ + "\" does not link: " + std::string(log.data()));
    glDeleteProgram(p);
    return false;
  }
  if (cached) SaveCached(p, key, name_);
  // The old program goes only once the new one has linked: after a failed Build the object still
  // draws with the former one. Locations belong to one program, so they are dropped with it.
  if (id_) glDeleteProgram(id_);
  id_ = p;
  locations_.clear();
  return true;
}

GLint GlProgram::Location(const char* uniform) {
  auto it = locations_.find(uniform);
  if (it != locations_.end()) return it->second;
  const GLint loc = glGetUniformLocation(id_, uniform);
  // A name the program lacks is remembered as -1 too, which the glUniform calls silently ignore.
  locations_.emplace(uniform, loc);
  return loc;
}

void GlProgram::Set(const char* u, const glm::mat4& m) {
  glUniformMatrix4fv(Location(u), 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace wk
