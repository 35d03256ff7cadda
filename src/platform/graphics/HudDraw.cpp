/*
 * Turns laid-out HUD items and world texts into a flat list of draw commands, whose polygons index
 * one shared array of window-pixel points. BuildHud sends each item through a Builder, which
 * shapes it in canvas space, maps it with a Mapper and appends the result. World canvases come
 * first, then world texts, then screen items, so later commands lie on top. Two passes then trim
 * fills that cover each other exactly. BatchOrder stands apart: it reorders boxes by kind without
 * changing what overlaps what.
 */
#include "platform/graphics/HudDraw.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/graphics/SceneDraw.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"

namespace wk {
namespace {

constexpr float kPi = 3.14159265358979f;

// A quarter turn counter-clockwise with Y up: (1, 0) becomes (0, 1). FillPieces relies on this
// direction for its clip normals.
Vec2 Perp(Vec2 d) {
  return {-d.y, d.x};
}
Vec2 Dir(float degrees) {
  return {std::cos(degrees * kPi / 180), std::sin(degrees * kPi / 180)};
}

// The weights add up to 1, so white gives 1 and black 0; AddText compares the result with its
// shadow threshold.
float Luminance(const Color& c) {
  return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Where the points of one element go: its own space (Y up: pixels of a screen canvas, canvas units
// of a world one) to window pixels (Y down).
struct Mapper {
  Vec2 screen{0};
  bool world = false;
  glm::mat4 to_clip{1};  // canvas space → clip space
  // False means the point has no place in the window and `out` is left alone. On a window 600
  // high, a screen canvas point at y = 50 lands at 550. For world canvases clip y of +1 becomes 0
  // and -1 becomes the window's height.
  bool Map(Vec2 p, Vec2& out) const {
    if (!world) {
      out = {p.x, screen.y - p.y};
      return true;
    }
    const Vec4 c = to_clip * Vec4(p, 0, 1);
    if (c.w <= 1e-4f) return false;  // behind the camera
    out = {(c.x / c.w * 0.5f + 0.5f) * screen.x, (0.5f - c.y / c.w * 0.5f) * screen.y};
    return true;
  }
};

// Lives for one BuildHud call and only refers to the context and the list, so both must outlast
// it.
struct Builder {
  const HudContext& ctx;
  HudList& out;
  // Shortcut badges wait until their button's children are drawn, so they sit on top of them.
  struct Badge {
    // Plain pointers into the scene: the entity and its button must stay alive until the badge is
    // flushed.
    const Entity* owner;
    const Button* button;
    Rect rect;
    Mapper map;
    Vec2 scale;
    bool round;
  };
  // Used as a stack. With nested buttons the inner one is queued last and so is drawn and removed
  // first.
  std::vector<Badge> pending;
  // Instance ids that already have a badge queued, because one entity can produce several draw
  // items.
  std::unordered_set<int> labelled;

  // Draws the waiting badges whose button `next` is not part of (all of them for null).
  void FlushBadges(const Entity* next) {
    while (!pending.empty()) {
      const Badge& b = pending.back();
      // Stops at the first button that still contains `next`; the badges queued before it keep
      // waiting too.
      if (next && (next == b.owner || next->IsDescendantOf(b.owner))) return;
      // Copied, because pop_back destroys the element that `b` refers to.
      const Badge badge = b;
      pending.pop_back();
      ShortcutLabel(*badge.button, badge.rect, badge.map, badge.scale, badge.round);
    }
  }

  Vec2 Measure(std::string_view text, float px, bool bold) const {
    if (ctx.measure) return ctx.measure(text, px, bold);
    // A rough guess without a font: ten bytes at 20 pixels measure 110 by 20. It counts bytes, so
    // text outside ASCII comes out wider.
    return {0.55f * px * float(text.size()), px};
  }

  // `r` is the box the texture is spread over, not the polygon's own bounds. A partly filled image
  // passes the whole box, so its sprite is cut off rather than squeezed into the piece.
  void Fill(const std::vector<Vec2>& raw, const Rect& r, const Mapper& map, const Color& color,
            std::string_view sprite, bool joined = false) {
    HudCommand c;
    c.kind = HudCommand::Kind::Fill;
    c.sprite = sprite;
    c.joined = joined;
    Emit(c, raw, &r, map, color);
  }

  // Maps a tidied polygon into the output; `uv_rect` gives fills their texture coordinates. A
  // polygon that leaves the mapping (a world canvas behind the camera) is dropped whole.
  void Emit(HudCommand c, const std::vector<Vec2>& raw, const Rect* uv_rect, const Mapper& map,
            const Color& color) {
    const std::vector<Vec2> poly = Tidy(raw);
    if (poly.size() < 3 || color.a <= 0.002f) return;
    // Commands keep an index rather than a pointer, since the shared array may move as it grows.
    c.first = uint32_t(out.points.size());
    for (const Vec2& p : poly) {
      HudPoint hp;
      if (!map.Map(p, hp.pos)) {
        // Takes back the points this polygon had already added, so none are left without a
        // command.
        out.points.resize(c.first);
        return;
      }
      // V runs downward while the space has Y up, so the top edge gets 0 and the bottom edge 1. A
      // box without width or height gets 0 instead of a division by zero.
      if (const Rect* r = uv_rect)
        hp.uv = {r->w != 0 ? (p.x - r->x) / r->w : 0, r->h != 0 ? 1 - (p.y - r->y) / r->h : 0};
      out.points.push_back(hp);
    }
    c.count = uint32_t(poly.size());
    c.color = color;
    out.commands.push_back(c);
  }

  // Drops repeated points (a clip through a corner, rounded corners that meet): ImGui turns the
  // zero-length edge between them into a spike.
  static std::vector<Vec2> Tidy(const std::vector<Vec2>& poly) {
    std::vector<Vec2> out;
    out.reserve(poly.size());
    // The tolerance grows with the largest coordinate, as float error does: with 999 as the
    // largest it is 0.001 * 1000 = 1 unit.
    const float eps = 1e-3f * (1.0f + [&] {
                        float m = 0;
                        for (const Vec2& p : poly) m = std::max({m, std::abs(p.x), std::abs(p.y)});
                        return m;
                      }());
    // Each point is measured against the last one kept, so a run of tiny steps still yields a
    // point once it has moved far enough. The loop after it does the same across the seam between
    // last and first.
    for (const Vec2& p : poly)
      if (out.empty() || glm::length(p - out.back()) > eps) out.push_back(p);
    while (out.size() > 1 && glm::length(out.front() - out.back()) <= eps) out.pop_back();
    return out;
  }

  void Outline(const std::vector<Vec2>& raw, const Mapper& map, const Color& color, float width) {
    HudCommand c;
    c.kind = HudCommand::Kind::Outline;
    c.thickness = width;
    Emit(c, raw, nullptr, map, color);
  }

  // Pixels per unit of the element's space around `p` (1 for screen canvases).
  float PixelScale(const Mapper& map, Vec2 p, float unit) const {
    // World canvases are measured by mapping two points `unit` apart vertically, so the result
    // holds near `p` only. If either is behind the camera the scale is 0, which makes AddText drop
    // the text as too small.
    if (!map.world) return 1;
    Vec2 a, b;
    if (!map.Map(p, a) || !map.Map(p + Vec2(0, unit), b)) return 0;
    return glm::length(b - a) / unit;
  }

  void AddText(std::string_view text, const Rect& r, const Mapper& map, float size_units, bool bold,
               int alignment, const Color& color, bool wrap) {
    if (text.empty() || color.a <= 0.002f) return;
    Vec2 lo, hi;
    // Takes the top-left and bottom-right corners. Text gets an upright window box even on a
    // tilted canvas, and the min and max below put the corners in order when the canvas is seen
    // mirrored.
    if (!map.Map({r.x, r.y + r.h}, lo) || !map.Map({r.x + r.w, r.y}, hi)) return;
    // The height is at least 1 so that a flat box does not divide by zero in PixelScale.
    const float px = size_units * PixelScale(map, r.Center(), std::max(r.h, 1.0f));
    if (map.world && px < 4) return;  // too far to read
    HudCommand c;
    c.kind = HudCommand::Kind::Text;
    c.box_min = glm::min(lo, hi);
    c.box_max = glm::max(lo, hi);
    c.text = text;
    // Applied after the distance test: world text of 4 pixels or more is raised to the minimum
    // size, smaller text is already gone.
    c.font_px = std::max(px, ctx.min_font_px);
    c.bold = bold;
    c.alignment = std::clamp(alignment, 0, 8);
    c.color = color;
    // Light text gets a soft drop shadow so it reads over a bright sky as well as over grass.
    c.shadow = Luminance(color) > 0.45f;
    c.wrap = wrap;
    out.commands.push_back(c);
  }

  // The size is in the element's own units. A 40 by 40 button at scale 1 allows 40 * 0.3 = 12, so
  // its badge uses 12 rather than 17. The inner max keeps the upper limit from falling below 10,
  // which std::clamp requires.
  void ShortcutLabel(const Button& b, const Rect& r, const Mapper& map, Vec2 scale, bool round) {
    // A badge of about 17 canvas units: it scales with the HUD, but stays legible when small.
    const float px = std::clamp(17.0f * scale.y, 10.0f, std::max(10.0f, std::min(r.h, r.w) * 0.3f));
    const Vec2 size = Measure(b.shortcut, px, true);
    const float pad = px * 0.3f;
    const float w = size.x + 2 * pad, h = size.y + pad * 0.6f;
    // On the top-right edge like a badge: the rect's corner, or a round button's rim at 45°.
    const Vec2 corner = round ? r.Center() + 0.7071f * Vec2(0.5f * r.w, 0.5f * r.h)
                              : Vec2(r.x + r.w - 0.25f * w, r.y + r.h - 0.25f * h);
    const Rect box{corner.x - 0.5f * w, corner.y - 0.5f * h, w, h};
    Fill(hud::ShapePolygon(Image::kShapeRoundedRect, box, h * 0.35f), box, map,
         {0.08f, 0.09f, 0.12f, 0.78f}, {});
    AddText(b.shortcut, box, map, px, true, 4, {1, 1, 1, 0.95f}, false);
  }

  void Item(const DrawItem& item, const Mapper& map) {
    // Must run before anything of this item is emitted: a badge whose button is finished belongs
    // below whatever comes next.
    if (item.component) FlushBadges(&item.component->entity());
    const Rect& r = item.rect;
    const float unit = std::max(item.scale.y, 1e-4f);
    switch (item.kind) {
      case DrawItem::Kind::Image: {
        const auto& img = *static_cast<const Image*>(item.component);
        Rect box = r;
        // Stays empty when the sprite has no known size, and the image is then drawn as a plain
        // coloured shape.
        std::string_view sprite;
        if (!img.sprite.empty() && ctx.sprite_size) {
          const Vec2 size = ctx.sprite_size(img.sprite.path);
          if (size.x > 0 && size.y > 0) {
            sprite = img.sprite.path;
            if (img.preserve_aspect) {
              // The smaller ratio fits the sprite inside the rect. A 50 by 50 sprite in a 200 by
              // 100 rect gets k = 2 and becomes 100 by 100, with 50 units free on either side.
              const float k = std::min(r.w / size.x, r.h / size.y);
              box = {r.x + (r.w - size.x * k) * 0.5f, r.y + (r.h - size.y * k) * 0.5f, size.x * k,
                     size.y * k};
            }
          }
        }
        const auto poly =
            hud::ShapePolygon(img.shape, box, std::min(14 * unit, 0.5f * std::min(box.w, box.h)));
        if (img.image_type == Image::kFilled) {
          // More than one piece marks them all as joined, which keeps MarkHiddenInsides from
          // treating a wedge as a shape of its own.
          const auto pieces =
              hud::FillPieces(poly, box, img.fill_method, img.fill_origin, item.fill);
          for (const auto& piece : pieces)
            Fill(piece, box, map, item.color, sprite, pieces.size() > 1);
        } else {
          Fill(poly, box, map, item.color, sprite);
        }
        break;
      }
      case DrawItem::Kind::Text: {
        const auto& t = *static_cast<const Text*>(item.component);
        AddText(t.text, r, map, float(t.font_size) * unit, t.bold, t.alignment, item.color, true);
        break;
      }
      case DrawItem::Kind::Button: {
        const float corner = std::min(14 * unit, 0.5f * std::min(r.w, r.h));
        Fill(hud::ShapePolygon(Image::kShapeRoundedRect, r, corner), r, map, item.color, {});
        break;
      }
      case DrawItem::Kind::Slider: {
        const auto& s = *static_cast<const Slider*>(item.component);
        const bool vertical =
            s.direction == Slider::kBottomToTop || s.direction == Slider::kTopToBottom;
        const float thick = vertical ? r.w : r.h;
        // The track takes the middle 40% of the bar's thickness, with 30% free on each side.
        const Rect track = vertical ? Rect{r.x + r.w * 0.3f, r.y, r.w * 0.4f, r.h}
                                    : Rect{r.x, r.y + r.h * 0.3f, r.w, r.h * 0.4f};
        // 0.2 of the bar is half the track's thickness, so the ends come out fully round unless
        // the track is shorter than that.
        const auto poly = hud::ShapePolygon(Image::kShapeRoundedRect, track, thick * 0.2f);
        Fill(poly, track, map, {0.1f, 0.1f, 0.14f, 0.45f * item.color.a}, {});
        const int origin =
            (s.direction == Slider::kRightToLeft || s.direction == Slider::kTopToBottom) ? 1 : 0;
        // The filled part is cut from the track's own polygon and so keeps its rounded ends.
        for (const auto& piece :
             hud::FillPieces(poly, track, vertical ? Image::kFillVertical : Image::kFillHorizontal,
                             origin, item.fill))
          Fill(piece, track, map, {0.35f, 0.75f, 0.35f, item.color.a}, {});
        // The handle is a disc no wider than the bar is thick, whichever way the bar is laid out.
        const float d = std::min({item.knob.w, item.knob.h, r.w, r.h});
        const Vec2 kc = item.knob.Center();
        const Rect knob{kc.x - 0.5f * d, kc.y - 0.5f * d, d, d};
        Fill(hud::ShapePolygon(Image::kShapeCircle, knob, 0), knob, map, {1, 1, 1, item.color.a},
             {});
        Outline(hud::ShapePolygon(Image::kShapeCircle, knob, 0), map,
                {0, 0, 0, 0.25f * item.color.a}, std::max(1.0f, 2 * unit));
        break;
      }
      case DrawItem::Kind::Joystick: {
        // The largest centred square keeps the ring round when the rect is not square.
        const float side = std::min(r.w, r.h);
        const Rect base{r.Center().x - side * 0.5f, r.Center().y - side * 0.5f, side, side};
        const auto ring = hud::ShapePolygon(Image::kShapeCircle, base, 0);
        Fill(ring, base, map, {1, 1, 1, 0.16f * item.color.a}, {});
        Outline(ring, map, {1, 1, 1, 0.55f * item.color.a}, std::max(1.5f, 3 * unit));
        const auto knob = hud::ShapePolygon(Image::kShapeCircle, item.knob, 0);
        Fill(knob, item.knob, map, {1, 1, 1, 0.7f * item.color.a}, {});
        Outline(knob, map, {0, 0, 0, 0.18f * item.color.a}, std::max(1.0f, 2 * unit));
        break;
      }
    }
    if (!ctx.shortcut_labels || !item.component) return;
    const Entity& e = item.component->entity();
    // The entity's first item to get this far decides the badge's rect and whether it sits on a
    // round rim. The id is inserted as the last condition, so an entity that fails an earlier one
    // is not marked as labelled.
    const Button* b = e.GetComponent<Button>();
    if (b && !b->shortcut.empty() && b->IsActiveAndEnabled() &&
        labelled.insert(e.instance_id()).second)
      pending.push_back(
          {&e, b, r, map, item.scale,
           item.kind == DrawItem::Kind::Image &&
               static_cast<const Image*>(item.component)->shape == Image::kShapeCircle});
  }
};

}  // namespace

float HudList::Area(const HudCommand& c) const {
  std::vector<Vec2> poly;
  for (uint32_t i = 0; i < c.count; ++i) poly.push_back(points[c.first + i].pos);
  // Mapping to window pixels flips Y and with it the sign of the area, hence the absolute value.
  return std::abs(hud::PolygonArea(poly));
}

namespace hud {

// Corners run counter-clockwise with Y up. An empty rect gives no points, and Emit drops such a
// polygon.
std::vector<Vec2> ShapePolygon(int shape, const Rect& r, float corner) {
  std::vector<Vec2> p;
  if (r.w <= 0 || r.h <= 0) return p;
  if (shape == Image::kShapeCircle) {
    const Vec2 c = r.Center();
    const float rx = r.w * 0.5f, ry = r.h * 0.5f;
    // More sides for bigger circles: a radius of 50 gives 40, and from 90 on the count stays at
    // 72.
    const int n = std::clamp(int(std::max(rx, ry) * 0.8f), 20, 72);
    for (int i = 0; i < n; ++i) {
      const float a = 2 * kPi * float(i) / float(n);
      p.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return p;
  }
  // Beyond half the shorter side the corner arcs would cross. At exactly half, neighbouring arcs
  // meet and repeat a point, which Tidy removes later.
  corner = std::clamp(corner, 0.0f, 0.5f * std::min(r.w, r.h));
  if (shape != Image::kShapeRoundedRect || corner < 0.5f) {
    return {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
  }
  const int seg = 6;
  // Starts at the lower right and goes counter-clockwise, matching the arcs that begin at -90
  // degrees and advance by 90 per corner. Changing one order without the other twists the outline.
  const Vec2 centres[4] = {{r.x + r.w - corner, r.y + corner},
                           {r.x + r.w - corner, r.y + r.h - corner},
                           {r.x + corner, r.y + r.h - corner},
                           {r.x + corner, r.y + corner}};
  for (int k = 0; k < 4; ++k) {
    const float a0 = -90.0f + 90.0f * float(k);
    // Both ends of each arc are included, seven points per corner; the straight sides come from
    // joining one arc's end to the next one's start.
    for (int i = 0; i <= seg; ++i)
      p.push_back(centres[k] + corner * Dir(a0 + 90.0f * float(i) / seg));
  }
  return p;
}

// Keeps the side `normal` points to, with points on the line counted as inside. The normal need
// not have unit length, since only signs and ratios of the distances are used. A convex polygon
// stays convex.
std::vector<Vec2> ClipHalfPlane(const std::vector<Vec2>& poly, Vec2 point, Vec2 normal) {
  std::vector<Vec2> out;
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = poly[i], b = poly[(i + 1) % n];
    const float da = glm::dot(normal, a - point), db = glm::dot(normal, b - point);
    if (da >= 0) out.push_back(a);
    // The signs differ here, so da - db is not zero. With da = 3 and db = -1 the cut lies 3 / 4 of
    // the way from a to b.
    if ((da >= 0) != (db >= 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return out.size() >= 3 ? out : std::vector<Vec2>{};
}

std::vector<std::vector<Vec2>> FillPieces(const std::vector<Vec2>& poly, const Rect& r, int method,
                                          int origin, float amount) {
  std::vector<std::vector<Vec2>> pieces;
  // Written as a negation so that NaN also counts as nothing to fill.
  if (!(amount > 0) || poly.size() < 3) return pieces;
  // A full fill is passed on uncut as one piece, even for the radial method, and so is not marked
  // as joined.
  if (amount >= 1) {
    pieces.push_back(poly);
    return pieces;
  }
  auto keep = [&](std::vector<Vec2> p) {
    if (p.size() >= 3) pieces.push_back(std::move(p));
  };
  if (method == Image::kFillVertical) {
    // Origin 1 fills from the top. For a rect from 0 to 100 and an amount of 0.25 the cut is at 75
    // and the part above it stays; the other origins keep 0 to 25.
    if (origin == 1)
      keep(ClipHalfPlane(poly, {0, r.y + r.h * (1 - amount)}, {0, 1}));
    else
      keep(ClipHalfPlane(poly, {0, r.y + r.h * amount}, {0, -1}));
  } else if (method == Image::kFillRadial360) {
    // Clockwise from the origin side (0 bottom, 1 right, 2 top, 3 left), in wedges of at most 90
    // degrees so that each piece stays convex.
    // Angles are measured across the rect as if it were square (as its texture coordinates
    // see it), so a circle drawn in a wide rect fills by area share too.
    const float starts[4] = {-90, 0, 90, 180};
    const float start = starts[std::clamp(origin, 0, 3)];
    const float sweep = 360.0f * amount;
    const Vec2 c = r.Center();
    // Stretched by the rect's size, so 45 degrees points at the rect's corner whatever its
    // proportions.
    auto dir = [&](float degrees) { return Dir(degrees) * Vec2(r.w, r.h); };
    // An amount of 0.6 sweeps 216 degrees. From the top that gives wedges from 90 to 0, 0 to -90
    // and -90 to -126.
    for (float done = 0; done < sweep; done += 90) {
      const float a0 = start - done;
      const float a1 = start - std::min(done + 90, sweep);
      // Two cuts through the centre make the wedge: the first keeps what lies counter-clockwise of
      // its end a1, the second what lies clockwise of its start a0. This works only for wedges
      // under 180 degrees.
      std::vector<Vec2> p = ClipHalfPlane(poly, c, Perp(dir(a1)));
      if (!p.empty()) p = ClipHalfPlane(p, c, -Perp(dir(a0)));
      keep(std::move(p));
    }
  } else {
    // Also the path for any method that is neither vertical nor radial.
    if (origin == 1)
      keep(ClipHalfPlane(poly, {r.x + r.w * (1 - amount), 0}, {1, 0}));
    else
      keep(ClipHalfPlane(poly, {r.x + r.w * amount, 0}, {-1, 0}));
  }
  return pieces;
}

namespace {

bool PlainFill(const HudCommand& c) {
  return c.kind == HudCommand::Kind::Fill && c.sprite.empty();
}

// Exact comparison, point by point from the same start. Equal shapes sent through the same mapping
// give identical floats, so no tolerance is needed.
bool SamePolygon(const HudList& list, const HudCommand& a, const HudCommand& b) {
  if (a.count != b.count) return false;
  for (uint32_t i = 0; i < a.count; ++i)
    if (list.points[a.first + i].pos != list.points[b.first + i].pos) return false;
  return true;
}

}  // namespace

// Only neighbours in the list are merged, because something drawn between two fills would show
// through differently. `below` is the last command kept, so a run of three or more folds into one.
void MergeStackedFills(HudList& list) {
  std::vector<HudCommand>& cmds = list.commands;
  size_t kept = 0;
  for (size_t i = 0; i < cmds.size(); ++i) {
    if (kept > 0) {
      HudCommand& below = cmds[kept - 1];
      const HudCommand& above = cmds[i];
      if (PlainFill(below) && PlainFill(above) && below.joined == above.joined &&
          below.color.r == above.color.r && below.color.g == above.color.g &&
          below.color.b == above.color.b && SamePolygon(list, below, above)) {
        const float a = std::clamp(below.color.a, 0.0f, 1.0f);
        const float b = std::clamp(above.color.a, 0.0f, 1.0f);
        // Same result as blending one over the other: two fills at 0.5 let 0.5 * 0.5 = 0.25
        // through, so the merged alpha is 0.75. The upper fill's points stay in the array without
        // a command.
        below.color.a = 1 - (1 - a) * (1 - b);
        continue;
      }
    }
    if (kept != i) cmds[kept] = cmds[i];
    ++kept;
  }
  cmds.resize(kept);
}

// A fill is marked when any later fill has the same polygon and is fully opaque, even with other
// commands between them. The last such cover stays unmarked and is drawn whole.
void MarkHiddenInsides(HudList& list) {
  std::vector<HudCommand>& cmds = list.commands;
  for (size_t i = 0; i < cmds.size(); ++i) {
    HudCommand& c = cmds[i];
    if (!PlainFill(c) || c.joined) continue;
    for (size_t j = i + 1; j < cmds.size() && !c.rim_only; ++j)
      c.rim_only = PlainFill(cmds[j]) && cmds[j].color.a >= 1 && SamePolygon(list, c, cmds[j]);
  }
}

// Fills `order` with indices so that pieces of one kind follow each other, while pieces that
// overlap keep their sequence. Kinds 0, 1, 0 without overlap give 0, 2, 1; if the last overlaps
// the middle one, the order stays 0, 1, 2.
void BatchOrder(const std::vector<HudBox>& boxes, const std::vector<int>& kinds,
                std::vector<int>& order) {
  const size_t n = std::min(boxes.size(), kinds.size());
  order.clear();
  if (n == 0) return;
  auto overlap = [&](size_t a, size_t b) {
    const HudBox &p = boxes[a], &q = boxes[b];
    // Boxes less than one unit apart count as overlapping, which leaves room for edges that spill
    // slightly outside them.
    return p.lo.x < q.hi.x + 1 && q.lo.x < p.hi.x + 1 && p.lo.y < q.hi.y + 1 && q.lo.y < p.hi.y + 1;
  };
  std::vector<char> done(n, 0);
  size_t first = 0;  // the first piece not yet taken
  int kind = kinds[0];
  while (first < n) {
    for (size_t j = first; j < n; ++j) {
      if (done[j] || kinds[j] != kind) continue;
      bool free = true;
      // A piece may move ahead only if it overlaps none of the earlier pieces still waiting. The
      // first waiting piece passes this trivially, so each round takes at least one and the loop
      // ends.
      for (size_t i = first; i < j && free; ++i) free = done[i] || !overlap(i, j);
      if (!free) continue;
      done[j] = 1;
      order.push_back(int(j));
    }
    while (first < n && done[first]) ++first;
    // One pass takes all it can of a kind (a piece taken frees those after it). The first piece
    // left has nothing waiting before it, so its kind goes next.
    if (first < n) kind = kinds[first];
  }
}

// Signed: positive for counter-clockwise points with Y up. The square (0,0), (1,0), (1,1), (0,1)
// gives 1, and the reverse order gives -1.
float PolygonArea(const std::vector<Vec2>& poly) {
  float a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return 0.5f * a;
}

}  // namespace hud

// Appends to `out` without clearing it, and the closing passes go over the whole list, including
// commands that were there before.
void BuildHud(const std::vector<DrawItem>& items, const std::vector<TextDraw>& world_texts,
              const HudContext& ctx, HudList& out) {
  Builder b{ctx, out, {}, {}};
  if (ctx.has_camera) {
    for (const DrawItem& item : items) {
      if (!item.world_space || !item.canvas) continue;
      Mapper map{ctx.screen, true, ctx.view_projection * item.canvas->transform().LocalToWorld()};
      b.Item(item, map);
    }
    // World badges go out here, before the texts and the screen canvases, so they cannot land on
    // top of the HUD.
    b.FlushBadges(nullptr);
    for (const TextDraw& t : world_texts) {
      const Vec4 c = ctx.view_projection * Vec4(t.position, 1);
      // Checked before the division; a text at or behind the camera is skipped.
      if (c.w <= 1e-3f) continue;
      const Vec2 at{(c.x / c.w * 0.5f + 0.5f) * ctx.screen.x,
                    (0.5f - c.y / c.w * 0.5f) * ctx.screen.y};
      // Height in pixels of one line at that distance: the projection's vertical scale.
      const float px = t.height * ctx.view_projection[1][1] / c.w * 0.5f * ctx.screen.y;
      if (px < 4) continue;
      // TextMesh anchors name the point of the text that sits at the entity.
      const int col = t.anchor % 3, row = std::clamp(t.anchor, 0, 8) / 3;
      const Vec2 size = b.Measure(t.text, px, true);
      // Column and row 0, 1 and 2 shift the box by none, half or all of its size. A 100 by 20 text
      // at (400, 300) starts at (350, 290) for anchor 4 and at (300, 280) for anchor 8.
      const Vec2 lo{at.x - size.x * 0.5f * float(col), at.y - size.y * 0.5f * float(row)};
      HudCommand cmd;
      cmd.kind = HudCommand::Kind::Text;
      cmd.box_min = lo;
      cmd.box_max = lo + size;
      cmd.text = t.text;
      cmd.font_px = px;
      cmd.bold = true;
      cmd.alignment = 4;
      cmd.color = t.color;
      cmd.shadow = true;
      // The box is exactly as wide as the measured text, so wrapping could break the line over a
      // rounding difference.
      cmd.wrap = false;
      out.commands.push_back(cmd);
    }
  }
  const Mapper screen_map{ctx.screen, false, glm::mat4(1)};
  for (const DrawItem& item : items)
    if (!item.world_space) b.Item(item, screen_map);
  b.FlushBadges(nullptr);
  // Merging must come first. Marking a translucent fill under an opaque one of the same colour and
  // then merging the two would leave a single fill still flagged as rim only, and its inside would
  // be lost.
  hud::MergeStackedFills(out);
  hud::MarkHiddenInsides(out);
}

}  // namespace wk
