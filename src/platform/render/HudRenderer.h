#pragma once
// Draws HUD commands (graphics/HudDraw.h) with Dear ImGui's draw lists: no ImGui widgets, only
// its polygon, text and texture drawing, so our UI model stays ours. Owns the font atlas
// (DejaVu Sans and Sans Bold at several pixel sizes) and the sprite textures.
// Use between ImGui::NewFrame and ImGui::Render, with the GL context current.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/HudDraw.h"

struct ImFont;
struct ImDrawList;

namespace wk {

class HudRenderer {
 public:
  HudRenderer();
  ~HudRenderer();
  HudRenderer(const HudRenderer&) = delete;
  HudRenderer& operator=(const HudRenderer&) = delete;

  // Adds the fonts to ImGui's atlas (call before the backend builds its font texture).
  // `pixel_scale` is drawable pixels per window point, so high-DPI screens get sharp glyphs.
  void LoadFonts(float pixel_scale);
  // Frees the sprite textures (before the GL context goes).
  void ReleaseTextures();

  // Pixel size of a sprite ("ui/coin" is content/ui/coin.png), loading it on first use;
  // (0, 0) when it does not exist or cannot be read (logged once).
  Vec2 SpriteSize(std::string_view sprite);
  Vec2 MeasureText(std::string_view text, float px, bool bold) const;

  void Draw(const HudList& list, ImDrawList* target);

 private:
  struct Texture {
    unsigned id = 0;
    Vec2 size{0};
  };
  ImFont* Font(float px, bool bold) const;
  void DrawText(ImDrawList* dl, const HudCommand& c) const;
  const Texture* Sprite(std::string_view sprite);

  std::vector<std::pair<float, ImFont*>> regular_, bold_;
  std::unordered_map<std::string, Texture> textures_;
};

}  // namespace wk
