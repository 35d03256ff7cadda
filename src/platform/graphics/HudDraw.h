#pragma once
// The on-screen UI model turned into plain 2D drawing commands: convex polygons (optionally
// textured with a sprite), outlines and texts, in window pixels with Y down from the top-left, in
// drawing order. The desktop HUD hands them to Dear ImGui draw lists; tests read them directly.
//
// Every element shape (rect, rounded rect, circle) becomes a convex polygon; fills cut it with a
// line (horizontal, vertical) or with wedges of at most 90 degrees (radial), so every piece stays
// convex. World-space canvases and texts are projected through the camera.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace wk {

struct DrawItem;
struct TextDraw;
struct Rect;

struct HudPoint {
  Vec2 pos{0};  // window pixels, Y down
  Vec2 uv{0};   // into the sprite, (0, 0) top-left
};

struct HudCommand {
  enum class Kind { Fill, Outline, Text };
  Kind kind = Kind::Fill;
  uint32_t first = 0, count = 0;  // Fill / Outline: points of the polygon
  Color color{1};
  float thickness = 1;      // Outline
  std::string_view sprite;  // Fill: textured with this sprite ("" = plain colour)
  // Fill: one of several pieces that meet edge to edge (a radial fill). Drawn without the soft
  // anti-aliased rim, which would show as a seam where two translucent pieces overlap.
  bool joined = false;
  // Fill: a later opaque plain fill of exactly this polygon covers its inside, so only its soft
  // anti-aliased rim can show: drawn as that rim alone (the same pixels, fewer to blend).
  bool rim_only = false;
  // Text: the box (Y down) it is aligned in, size in pixels of a line.
  Vec2 box_min{0}, box_max{0};
  std::string_view text;
  float font_px = 16;
  bool bold = false;
  int alignment = 0;  // as Text::alignment
  bool shadow = false;
  bool wrap = true;
};

struct HudList {
  std::vector<HudPoint> points;
  std::vector<HudCommand> commands;
  void Clear() {
    points.clear();
    commands.clear();
  }
  // Area of a Fill/Outline polygon (pixels²), for checks.
  float Area(const HudCommand& c) const;
};

struct HudContext {
  Vec2 screen{1280, 720};
  // World → clip space of the camera (world canvases and texts); world items are skipped
  // without one.
  bool has_camera = false;
  glm::mat4 view_projection{1};
  // Pixel size of a sprite file, or (0, 0) when it is missing (drawn as a plain shape then).
  std::function<Vec2(std::string_view sprite)> sprite_size;
  // Width and height of a text at a pixel size; a rough estimate is used without it.
  std::function<Vec2(std::string_view text, float px, bool bold)> measure;
  bool shortcut_labels = true;
  // Smallest text size drawn, in pixels: smaller requests are raised to it so phone-sized
  // windows stay readable.
  float min_font_px = 11;
};

// Appends the commands of the UI draw list (in its order: world canvases first, then world
// texts, then the screen canvases), then tidies them with hud::MergeStackedFills and
// hud::MarkHiddenInsides.
void BuildHud(const std::vector<DrawItem>& items, const std::vector<TextDraw>& world_texts,
              const HudContext& ctx, HudList& out);

namespace hud {
// Convex polygon of an element shape (Image::kShapeRect / kShapeRoundedRect / kShapeCircle)
// inside `r`, counter-clockwise, in the rect's own space (Y up). `corner` is the rounding radius.
std::vector<Vec2> ShapePolygon(int shape, const Rect& r, float corner);
// Keeps the part of a convex polygon where dot(normal, p - point) >= 0.
std::vector<Vec2> ClipHalfPlane(const std::vector<Vec2>& poly, Vec2 point, Vec2 normal);
// The pieces of `poly` that a fill of `amount` keeps (one piece for line fills, up to four
// wedges for radial ones). `method`/`origin` as Image::fill_method / fill_origin.
std::vector<std::vector<Vec2>> FillPieces(const std::vector<Vec2>& poly, const Rect& r, int method,
                                          int origin, float amount);
float PolygonArea(const std::vector<Vec2>& poly);

// Two plain fills of exactly the same polygon and colour drawn one right after the other (a
// stick's translucent image under its own base ring) become one of the alpha of both together,
// 1 - (1 - a)(1 - b): the same colour to within a level of the 8-bit blend, half the pixels.
void MergeStackedFills(HudList& list);
// Sets rim_only on every anti-aliased plain fill whose polygon a later opaque plain fill repeats
// exactly (a full bar over its dark background): that fill's inside is painted over whatever it
// held, so it is the same picture to the pixel.
void MarkHiddenInsides(HudList& list);

// Calls emit(a, b, c) for the n - 2 triangles of a convex polygon of n points (indices into it,
// in the polygon's winding): the largest triangle first (points 0, n/3, 2n/3), then each chain of
// the rim left over split at its middle point, and so on down to the rim. A fan from one point
// covers the same pixels, but as slivers that all meet at that point; a software rasterizer
// shades the blocks each sliver touches, so a fan of a round shape costs it several times the
// shape's area, and these triangles about once.
template <class Emit>
void ForEachBalancedTriangle(int n, Emit&& emit) {
  if (n < 3) return;
  struct Chain {
    int a, b;  // rim points a, a + 1, ..., b (taken modulo n)
  };
  Chain stack[64];
  int top = 0;
  const int b = n / 3, c = (2 * n) / 3;
  emit(0, b, c);
  stack[top++] = {c, n};
  stack[top++] = {b, c};
  stack[top++] = {0, b};
  while (top > 0) {
    const Chain ch = stack[--top];
    if (ch.b - ch.a < 2) continue;
    const int m = (ch.a + ch.b) / 2;
    emit(ch.a % n, m % n, ch.b % n);
    stack[top++] = {m, ch.b};
    stack[top++] = {ch.a, m};
  }
}

// Screen box of a piece of the HUD's drawing (window pixels): every pixel it may touch.
struct HudBox {
  Vec2 lo{0}, hi{0};
};

// The order to draw pieces in so that pieces of one kind (the way they are drawn: program and
// texture) come together in as few runs as it can, while any two pieces whose boxes overlap (or
// come within a pixel) keep their order: blends over the same pixels must not change order, and
// pieces apart on the screen give the same picture in any order. Starting with the first piece's
// kind, takes every piece of the current kind that nothing still waiting before it overlaps, then
// goes on with the kind of the first piece left. `order` = indices into the pieces.
void BatchOrder(const std::vector<HudBox>& boxes, const std::vector<int>& kinds,
                std::vector<int>& order);
}  // namespace hud

}  // namespace wk
