#include "platform/render/Screenshot.h"

// stb_image_write's code comes from the system's libstb (linked through ImGui's pkg-config), so
// this only declares it.
#include <stb_image_write.h>

#include <vector>

#include "platform/core/Log.h"
#include "platform/render/Gl.h"

namespace wk {

bool SaveFramebufferPng(const std::string& path, int width, int height) {
  if (width <= 0 || height <= 0) {
    Log::Error("Screenshot: nothing to save (empty window)");
    return false;
  }
  std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom to top, a PNG's top to bottom; and the window's alpha is meaningless.
  std::vector<unsigned char> flipped(pixels.size());
  const size_t row = size_t(width) * 4;
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = pixels.data() + size_t(height - 1 - y) * row;
    unsigned char* dst = flipped.data() + size_t(y) * row;
    for (size_t x = 0; x < row; x += 4) {
      dst[x] = src[x];
      dst[x + 1] = src[x + 1];
      dst[x + 2] = src[x + 2];
      dst[x + 3] = 255;
    }
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, flipped.data(), int(row))) {
    Log::Error("Screenshot: could not write " + path);
    return false;
  }
  Log::Info("Screenshot saved: " + path);
  return true;
}

}  // namespace wk
