#include "platform/render/GlProgram.h"

#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/core/Log.h"

namespace wk {
namespace {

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

bool GlProgram::Build(std::string_view name, std::string_view vertex_body,
                      std::string_view fragment_body) {
  name_ = name;
  const std::string prelude = Prelude();
  GLuint vs = Compile(GL_VERTEX_SHADER, prelude + std::string(vertex_body), name_);
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, prelude + std::string(fragment_body), name_) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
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
  if (id_) glDeleteProgram(id_);
  id_ = p;
  locations_.clear();
  return true;
}

GLint GlProgram::Location(const char* uniform) {
  auto it = locations_.find(uniform);
  if (it != locations_.end()) return it->second;
  const GLint loc = glGetUniformLocation(id_, uniform);
  locations_.emplace(uniform, loc);
  return loc;
}

void GlProgram::Set(const char* u, const glm::mat4& m) {
  glUniformMatrix4fv(Location(u), 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace wk
