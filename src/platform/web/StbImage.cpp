// stb_image's code comes from the system's libstb (the same library Dear ImGui links), so this
// file only declares it: defining STB_IMAGE_IMPLEMENTATION here would give two copies at link time.
#include <stb_image.h>

#include <climits>

#include "platform/web/Web.h"

namespace wk {

bool DecodeImage(const uint8_t* data, size_t size, int& width, int& height,
                 std::vector<uint8_t>& rgba) {
  width = height = 0;
  rgba.clear();
  if (!data || size == 0 || size > size_t(INT_MAX)) return false;
  const int len = int(size);
  // Read the header first: a few hundred bytes can announce a picture of gigabytes.
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return false;
  if (w <= 0 || h <= 0 || w > Web::kMaxImageSide || h > Web::kMaxImageSide) return false;
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!pixels) return false;
  if (w <= 0 || h <= 0 || w > Web::kMaxImageSide || h > Web::kMaxImageSide) {
    stbi_image_free(pixels);
    return false;
  }
  rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
  stbi_image_free(pixels);
  width = w;
  height = h;
  return true;
}

}  // namespace wk
