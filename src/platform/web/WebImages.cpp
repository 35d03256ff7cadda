/*
 * Holds the pictures in one process-wide map under their bare names. Set checks and stores one and
 * hands back its prefixed sprite name; Find strips that prefix to look it up.
 */
#include "platform/web/WebImages.h"

#include <map>

#include "platform/core/Log.h"

namespace wk {
namespace {

struct Store {
  std::map<std::string, WebImage, std::less<>> images;
  uint32_t versions = 0;
};

Store& S() {
  static Store s;
  return s;
}

}  // namespace

std::string WebImages::Set(const std::string& name, int width, int height,
                           std::vector<uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
    Log::Error("WebImages: picture \"" + name + "\" does not match its size");
    return "";
  }
  WebImage& img = S().images[name];
  img.width = width;
  img.height = height;
  img.rgba = std::move(rgba);
  // The counter belongs to the store and survives Clear, so a name stored again after Clear still
  // gets a new version.
  img.version = ++S().versions;
  return SpriteName(name);
}

const WebImage* WebImages::Find(std::string_view sprite) {
  if (sprite.substr(0, kPrefix.size()) != kPrefix) return nullptr;
  auto it = S().images.find(sprite.substr(kPrefix.size()));
  return it == S().images.end() ? nullptr : &it->second;
}

void WebImages::Clear() {
  S().images.clear();
}

}  // namespace wk
