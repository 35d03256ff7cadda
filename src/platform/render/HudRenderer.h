#pragma once
// Draws HUD commands (graphics/HudDraw.h) with Dear ImGui's draw lists: no ImGui widgets, only
// its polygon, text and texture drawing, so our UI model stays ours. Owns the font atlas
// (DejaVu Sans and Sans Bold at the few pixel sizes the HUD uses at the window's size) and the
// sprite textures. Draw between ImGui::NewFrame and ImGui::Render, with the GL context current;
// EnsureFonts before NewFrame (the atlas is locked inside a frame); Render after ImGui::Render.
//
// A software renderer pays for every HUD pixel, so Render draws plain colour fills (most of the
// HUD's area) with a program that looks up no texture; texts, lines and sprites take the textured
// one. Each further program, or blend state, costs the driver about a megabyte of compiled code.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/HudDraw.h"
#include "platform/graphics/SceneDraw.h"

struct ImFont;
struct ImDrawList;
struct ImDrawData;
struct ImVec2;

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
  // Frees the font and sprite textures and the HUD's programs and buffers (before the GL context
  // goes).
  void ReleaseTextures();

  // Pixel size of a sprite ("ui/coin" is content/ui/coin.png), loading it on first use;
  // (0, 0) when it does not exist or cannot be read (logged once).
  Vec2 SpriteSize(std::string_view sprite);
  Vec2 MeasureText(std::string_view text, float px, bool bold) const;

  // `out` = the HUD of the UI service's elements and the scene's world texts on a screen of
  // `screen` pixels, measured with these fonts and sprites (empty without a UI service).
  void BuildUiHud(const SceneDrawList& scene, Vec2 screen, HudList& out);
  // Appends the commands to `target`, marking where the way of drawing them changes (markers
  // that ImGui's own backend calls as no-ops, so its drawing of the list looks the same).
  void Draw(const HudList& list, ImDrawList* target);
  // Draws ImGui's draw data (the lists Draw filled) into the bound framebuffer with the HUD's own
  // programs, then puts back the GL state it changed. The list Draw filled last goes in runs of
  // one way and texture, reordered only where pieces do not overlap (the same picture, far fewer
  // draws). Vertices and indices: how many went.
  void Render(const ImDrawData* data);
  int rendered_vertices() const { return rendered_vertices_; }
  // Builds the HUD's programs if they are not yet (Render does it when first called); false when
  // they do not build.
  bool EnsurePrograms();

 private:
  struct Texture {
    unsigned id = 0;
    Vec2 size{0};
    uint32_t version = 0;  // of a downloaded picture (WebImages)
  };
  // How a run of the draw list is drawn.
  enum class Way { Plain, Textured };
  void SetWay(ImDrawList* dl, Way way);
  // Appends one command to the list and marks its way; gives the texture it is drawn with.
  unsigned DrawCommand(const HudList& list, const HudCommand& c, ImDrawList* dl, unsigned font);
  // Orders the pieces Draw wrote into runs of one way and texture (hud::BatchOrder).
  void Batch(const ImDrawList* dl);
  ImFont* Font(float px, bool bold) const;
  void DrawText(ImDrawList* dl, const HudCommand& c) const;
  const Texture* Sprite(std::string_view sprite);

  std::vector<std::pair<float, ImFont*>> regular_, bold_;
  unsigned font_texture_ = 0;
  float font_scale_ = 0;  // HUD scale the atlas was built for; 0 = none yet
  std::unordered_map<std::string, Texture> textures_;
  int way_ = -1;  // of the list being filled; -1: none marked yet
  // What Draw wrote, command by command, and the same indices in batched order for Render: one
  // draw per run instead of one per change of way or texture in the HUD's own order.
  struct Piece {
    Way way = Way::Plain;
    unsigned texture = 0;
    int first_index = 0, end_index = 0;
  };
  struct Run {
    Way way = Way::Plain;
    unsigned texture = 0;
    int first = 0, count = 0;  // indices into batched_indices_
  };
  std::vector<Piece> pieces_;
  std::vector<hud::HudBox> boxes_;
  std::vector<int> kinds_, order_;
  std::vector<unsigned short> batched_indices_;
  std::vector<Run> runs_;
  const ImDrawList* batched_for_ = nullptr;  // the list they belong to
  std::vector<ImVec2> points_;               // of the command being drawn
  // GL objects of Render: made on first use; `gl_failed_` once they could not be.
  unsigned plain_program_ = 0, textured_program_ = 0;
  int plain_proj_ = -1, textured_proj_ = -1, textured_sampler_ = -1;
  unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
  bool gl_failed_ = false;
  int rendered_vertices_ = 0;
};

}  // namespace wk
