#pragma once
// Draws HUD commands (graphics/HudDraw.h) with Dear ImGui's draw lists: no ImGui widgets, only
// its polygon, text and texture drawing, so our UI model stays ours. Owns the font atlas
// (DejaVu Sans and Sans Bold at the few pixel sizes the HUD uses at the window's size) and the
// sprite textures. Draw between ImGui::NewFrame and ImGui::Render, with the GL context current;
// EnsureFonts before NewFrame (the atlas is locked inside a frame).
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/HudDraw.h"
#include "platform/graphics/SceneDraw.h"

struct ImFont;
struct ImDrawList;

namespace wk {

class HudRenderer {
 public:
  HudRenderer();
  ~HudRenderer();
  HudRenderer(const HudRenderer&) = delete;
  HudRenderer& operator=(const HudRenderer&) = delete;

  // (Re)builds the font atlas and its texture for a screen of `screen` drawable pixels when the
  // HUD's scale there differs from the atlas' by more than a little. The atlas' CPU copies are
  // freed once uploaded. Call with the GL context current, outside an ImGui frame.
  void EnsureFonts(Vec2 screen);
  // The HUD's scale for a screen: that of a 1280 × 720 reference canvas matching width and height
  // equally, as the game's canvases do.
  static float HudScale(Vec2 screen);
  // Pixel sizes of the fonts built for a HUD scale, smallest first.
  static std::vector<float> FontSizes(float hud_scale);
  // Frees the font and sprite textures (before the GL context goes).
  void ReleaseTextures();

  // Pixel size of a sprite ("ui/coin" is content/ui/coin.png), loading it on first use;
  // (0, 0) when it does not exist or cannot be read (logged once).
  Vec2 SpriteSize(std::string_view sprite);
  Vec2 MeasureText(std::string_view text, float px, bool bold) const;

  // `out` = the HUD of the UI service's elements and the scene's world texts on a screen of
  // `screen` pixels, measured with these fonts and sprites (empty without a UI service).
  void BuildUiHud(const SceneDrawList& scene, Vec2 screen, HudList& out);
  void Draw(const HudList& list, ImDrawList* target);

 private:
  struct Texture {
    unsigned id = 0;
    Vec2 size{0};
    uint32_t version = 0;  // of a downloaded picture (WebImages)
  };
  ImFont* Font(float px, bool bold) const;
  void DrawText(ImDrawList* dl, const HudCommand& c) const;
  const Texture* Sprite(std::string_view sprite);

  std::vector<std::pair<float, ImFont*>> regular_, bold_;
  unsigned font_texture_ = 0;
  float font_scale_ = 0;  // HUD scale the atlas was built for; 0 = none yet
  std::unordered_map<std::string, Texture> textures_;
};

}  // namespace wk
