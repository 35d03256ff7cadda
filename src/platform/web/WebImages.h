#pragma once
// Pictures downloaded while the game runs, kept by name so the HUD draws them like sprite files:
// an Image whose sprite path is WebImages::SpriteName(name) shows the picture stored under that
// name. Replacing a picture bumps its version, and the renderer uploads it again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

struct WebImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // 8-bit RGBA, rows top to bottom
  uint32_t version = 0;
};

class WebImages {
 public:
  static constexpr std::string_view kPrefix = "web:";

  // Stores the picture and returns its sprite name ("web:" + name). Refused (and "" returned)
  // unless the pixels match the size.
  static std::string Set(const std::string& name, int width, int height, std::vector<uint8_t> rgba);
  // The picture of a sprite name, or null when it is not a "web:" name or holds nothing.
  static const WebImage* Find(std::string_view sprite);
  static std::string SpriteName(std::string_view name) {
    return std::string(kPrefix) + std::string(name);
  }
  static void Clear();
};

}  // namespace wk
