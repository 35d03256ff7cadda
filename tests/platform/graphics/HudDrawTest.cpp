/*
 * Checks how UI elements and world texts become a flat list of draw commands, and how that list is
 * tidied and ordered. The first tests load a small JSON world, run one frame so the UI lays itself
 * out for the given screen, and let BuildHud fill the list; a command finds its outline in the
 * list's shared point array through a start and a count. The later tests need no world: they hand
 * polygons, hand-made lists or boxes straight to the geometry, merging and batching functions. The
 * context, the texts and the screen size must be set before the build that is to see them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/graphics/HudDraw.h"
#include "platform/graphics/SceneDraw.h"
#include "platform/ui/Ui.h"
#include "support/TestWorld.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// A screen canvas at the reference resolution, with one element per test.
std::string Canvas(const std::string& children) {
  // Anchors from 0 to 1 with no size delta stretch the canvas over the whole screen. Screen size
  // against the 1280 × 720 reference gives the scale the tests expect: 1 by default, 2 at 2560 ×
  // 1440, a half at 640 × 360.
  return std::string(R"({"entities": [{"name": "HUD", "components": [
      {"type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]},
      {"type": "Canvas", "reference_resolution": [1280, 720]}], "children": [)") +
         children + "]}]}";
}

// An element 100 × 50 whose bottom-left corner sits 10 right and 20 up of the screen's.
std::string Element(const std::string& name, const std::string& components,
                    const std::string& children = "") {
  // `components` is pasted after a comma, so it must hold at least one JSON object; `children` may
  // be left out. With both anchors and the pivot at the bottom-left corner, anchored_position is
  // simply the offset of that corner.
  return R"({"name": ")" + name + R"(", "components": [
      {"type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [0, 0], "pivot": [0, 0],
       "anchored_position": [10, 20], "size_delta": [100, 50]}, )" +
         components + R"(], "children": [)" + children + "]}";
}

class HudDrawTest : public testing::Test {
 protected:
  struct Vec2Screen {
    float w, h;
  };
  // Returns void because the ASSERT macros need that of the function they stand in. Tests that
  // change only the context skip this and call BuildHud again on the drawables already laid out.
  void Build(Vec2Screen screen = {1280, 720}) {
    wk::UiService* ui = wk::UiService::Get();
    ASSERT_NE(ui, nullptr);
    // The size has to be set before the frame runs, as the frame lays the elements out for it; the
    // context then gets the same size, so that layout and pixel conversion agree.
    ui->SetScreenSize(screen.w, screen.h);
    tw.Frames(1);
    ctx.screen = {screen.w, screen.h};
    // The list is cleared first, so the counts in the tests speak of this build alone.
    hud.Clear();
    wk::BuildHud(ui->Drawables(), texts, ctx, hud);
  }
  // The pointers lead into hud.commands and keep the list's order. They dangle once the list is
  // cleared or built again, so a test that rebuilds has to ask for them anew.
  std::vector<const wk::HudCommand*> Of(wk::HudCommand::Kind kind) const {
    std::vector<const wk::HudCommand*> out;
    for (const wk::HudCommand& c : hud.commands)
      if (c.kind == kind) out.push_back(&c);
    return out;
  }
  // Reads the points from `first` to `first + count`, the command's own share of the array. A
  // command without points gives back the huge starting value, which no expected corner equals.
  wk::Vec2 Min(const wk::HudCommand& c) const {
    wk::Vec2 m(1e9f);
    for (uint32_t i = 0; i < c.count; ++i) m = glm::min(m, hud.points[c.first + i].pos);
    return m;
  }
  wk::Vec2 Max(const wk::HudCommand& c) const {
    wk::Vec2 m(-1e9f);
    for (uint32_t i = 0; i < c.count; ++i) m = glm::max(m, hud.points[c.first + i].pos);
    return m;
  }

  TestWorld tw;
  wk::HudContext ctx;
  wk::HudList hud;
  std::vector<wk::TextDraw> texts;
};

TEST_F(HudDrawTest, RectsTurnIntoWindowPixelsWithYDown) {
  tw.Load(Canvas(Element("Panel", R"({"type": "Image", "color": [1, 0, 0, 1]})")));
  Build();
  const auto fills = Of(wk::HudCommand::Kind::Fill);
  ASSERT_EQ(fills.size(), 1u);
  // The element spans 20 to 70 up from the bottom. Counted down from the top of a 720 pixel
  // window, that is 650 to 700, so its upper edge becomes the smaller y.
  EXPECT_EQ(Min(*fills[0]), wk::Vec2(10, 720 - 70));
  EXPECT_EQ(Max(*fills[0]), wk::Vec2(110, 720 - 20));
  EXPECT_EQ(fills[0]->color, wk::Color(1, 0, 0, 1));
}

// One partly filled image. The method and origin numbers go into the JSON as they are, and
// `expected_share` is compared with the area of the commands that come out.
struct FillCase {
  const char* name;
  int shape, method, origin;
  float amount;
  float expected_share;  // of the whole shape's area
  // Found by gtest through the argument's type, so a failing case is printed by its name and not
  // as raw bytes.
  friend void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }
};

class FillAmounts : public HudDrawTest, public testing::WithParamInterface<FillCase> {};

TEST_P(FillAmounts, CoverTheirShareOfTheShape) {
  const FillCase& f = GetParam();
  // The formatted text has to fit here with its closing zero: snprintf would cut a longer one, and
  // the world would get broken JSON.
  char image[256];
  std::snprintf(image, sizeof image,
                R"({"type": "Image", "shape": %d, "image_type": 3, "fill_method": %d,
                   "fill_origin": %d, "fill_amount": %g})",
                f.shape, f.method, f.origin, f.amount);
  tw.Load(Canvas(Element("Bar", image)));
  Build();
  float area = 0;
  for (const wk::HudCommand* c : Of(wk::HudCommand::Kind::Fill)) {
    // Pieces are summed without regard to overlap, so two that covered the same ground would count
    // twice and push the share too high.
    area += hud.Area(*c);
    // Each piece must be convex for ImGui: every turn goes the same way.
    float sign = 0;
    for (uint32_t i = 0; i < c->count; ++i) {
      const wk::Vec2 a = hud.points[c->first + i].pos;
      const wk::Vec2 b = hud.points[c->first + (i + 1) % c->count].pos;
      const wk::Vec2 d = hud.points[c->first + (i + 2) % c->count].pos;
      // The cross product of two edges in a row: its sign tells which way the outline turns at b.
      // The modulo lets the last edges wrap round to the first points.
      const float cr = (b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x);
      // Straight runs and repeated points give almost no turn and say nothing about direction. The
      // first real turn then sets the sign that the others must share.
      if (std::abs(cr) < 1e-3f) continue;
      if (sign == 0) sign = cr;
      EXPECT_GT(cr * sign, 0) << f.name << ": piece is not convex";
    }
  }
  // The circle shape in a 100 × 50 box is an ellipse with half axes 50 and 25, about 3927 square
  // pixels; the other shapes are measured against the full 5000. That is why the full rounded
  // rectangle expects 0.97: its cut corners are missing from the box. The tolerance of 0.02 also
  // takes in the little a polygon loses against a true curve.
  const float whole = f.shape == wk::Image::kShapeCircle ? kPi * 50 * 25 : 100 * 50;
  EXPECT_NEAR(area / whole, f.expected_share, 0.02f) << f.name;
}

INSTANTIATE_TEST_SUITE_P(All, FillAmounts,
                         testing::Values(FillCase{"horizontal_left", 0, 0, 0, 0.25f, 0.25f},
                                         FillCase{"horizontal_right", 0, 0, 1, 0.6f, 0.6f},
                                         FillCase{"vertical", 0, 1, 0, 0.5f, 0.5f},
                                         FillCase{"radial_rect", 0, 4, 0, 0.5f, 0.5f},
                                         FillCase{"radial_circle", 2, 4, 2, 0.3f, 0.3f},
                                         FillCase{"radial_almost_full", 2, 4, 0, 0.95f, 0.95f},
                                         FillCase{"empty", 0, 0, 0, 0.0f, 0.0f},
                                         FillCase{"full", 2, 4, 0, 1.0f, 1.0f},
                                         FillCase{"rounded_full", 1, 0, 0, 1.0f, 0.97f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HudDrawTest, RadialPiecesAreMarkedJoined) {
  tw.Load(Canvas(Element("Cooldown", R"({"type": "Image", "shape": 2, "image_type": 3,
      "fill_method": 4, "fill_amount": 0.6})")));
  Build();
  const auto fills = Of(wk::HudCommand::Kind::Fill);
  ASSERT_EQ(fills.size(), 3u);  // 216 degrees in wedges of at most 90
  // The mark matters later: MarkHiddenInsides must not reduce a joined piece to its rim, as the
  // joined_pieces_have_no_rim case below checks.
  for (const wk::HudCommand* c : fills) EXPECT_TRUE(c->joined);
}

TEST_F(HudDrawTest, TextSizesFollowTheCanvasScale) {
  tw.Load(Canvas(Element("Label", R"({"type": "Text", "text": "Hello", "font_size": 30,
      "alignment": 5, "bold": true})")));
  // Twice the reference size, so everything doubles: the font from 30 to 60, the corner from (10,
  // 20) to (20, 40), the box from 100 × 50 to 200 × 100. Flipped to y down, the box runs from 1440
  // - 140 to 1440 - 40.
  Build({2560, 1440});
  const auto texts_out = Of(wk::HudCommand::Kind::Text);
  ASSERT_EQ(texts_out.size(), 1u);
  const wk::HudCommand& t = *texts_out[0];
  EXPECT_EQ(t.text, "Hello");
  EXPECT_FLOAT_EQ(t.font_px, 60.0f);
  EXPECT_TRUE(t.bold);
  EXPECT_EQ(t.alignment, 5);
  EXPECT_EQ(t.box_min, wk::Vec2(20, 1440 - 140));
  EXPECT_EQ(t.box_max, wk::Vec2(220, 1440 - 40));
}

TEST_F(HudDrawTest, TinyTextIsRaisedToTheReadableMinimum) {
  tw.Load(Canvas(Element("Label", R"({"type": "Text", "text": "fine print", "font_size": 12})")));
  Build({640, 360});  // half the reference size: 6 pixels asked
  const auto t = Of(wk::HudCommand::Kind::Text);
  ASSERT_EQ(t.size(), 1u);
  // Compared with the context's own minimum and not with a number, so the test follows a change of
  // the default as long as that stays above the 6 pixels asked for.
  EXPECT_FLOAT_EQ(t[0]->font_px, ctx.min_font_px);
}

TEST_F(HudDrawTest, ButtonsShowTheirShortcutOnce) {
  tw.Load(Canvas(Element("Attack", R"({"type": "Image"}, {"type": "Button", "shortcut": "J"})",
                         R"({"name": "Label", "components": [{"type": "RectTransform"},
                            {"type": "Text", "text": "Attack"}]})")));
  Build();
  int labels = 0;
  // The comparison adds 1 for each text that reads J, so a badge drawn both for the image and for
  // the button of the same element would show as 2.
  for (const wk::HudCommand* c : Of(wk::HudCommand::Kind::Text)) labels += c->text == "J";
  EXPECT_EQ(labels, 1);
  // The badge goes on top of the button's own children.
  const auto t = Of(wk::HudCommand::Kind::Text);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0]->text, "Attack");
  EXPECT_EQ(t[1]->text, "J");
  // The setting belongs to the context, not to the UI, so the same drawables are built again
  // without another frame.
  ctx.shortcut_labels = false;
  hud.Clear();
  wk::BuildHud(wk::UiService::Get()->Drawables(), texts, ctx, hud);
  for (const wk::HudCommand* c : Of(wk::HudCommand::Kind::Text)) EXPECT_NE(c->text, "J");
}

TEST_F(HudDrawTest, MissingSpritesDrawAsPlainShapes) {
  tw.Load(Canvas(Element("Coin", R"({"type": "Image", "sprite": "ui/no_such_coin", "shape": 2})")));
  // A size of zero is the answer for a sprite that can't be found. The fill must still come out,
  // with no sprite name, so the shape is drawn in plain colour.
  ctx.sprite_size = [](std::string_view) { return wk::Vec2(0); };
  Build();
  const auto fills = Of(wk::HudCommand::Kind::Fill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_TRUE(fills[0]->sprite.empty());

  // The same element with a lookup that now knows a size: the name must pass through to the
  // command. The old `fills` pointers are not used after the list is cleared.
  ctx.sprite_size = [](std::string_view) { return wk::Vec2(64, 64); };
  hud.Clear();
  wk::BuildHud(wk::UiService::Get()->Drawables(), texts, ctx, hud);
  ASSERT_EQ(Of(wk::HudCommand::Kind::Fill).size(), 1u);
  EXPECT_EQ(Of(wk::HudCommand::Kind::Fill)[0]->sprite, "ui/no_such_coin");
}

TEST_F(HudDrawTest, JoystickDrawsABaseAndAKnob) {
  tw.Load(Canvas(Element("Stick", R"({"type": "Joystick"})")));
  Build();
  EXPECT_EQ(Of(wk::HudCommand::Kind::Fill).size(), 2u);
  EXPECT_EQ(Of(wk::HudCommand::Kind::Outline).size(), 2u);
}

TEST_F(HudDrawTest, WorldTextsAreProjectedAndScaledByDistance) {
  tw.Load(Canvas(""));
  ctx.has_camera = true;
  // Looking along +Z from the origin with a 90 degree vertical field of view.
  const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(90.0f), 16.0f / 9.0f, 0.1f, 100.0f);
  ctx.view_projection = proj * glm::lookAtLH(wk::Vec3(0), wk::Vec3(0, 0, 1), wk::Vec3(0, 1, 0));
  wk::TextDraw near_text, far_text, behind;
  near_text.position = {0, 0, 5};
  near_text.text = "near";
  near_text.height = 1;
  far_text = near_text;
  far_text.position = {0, 0, 10};
  far_text.text = "far";
  behind = near_text;
  behind.position = {0, 0, -5};
  behind.text = "behind";
  // Listed as far, near, behind. The one behind the camera must be dropped and the other two come
  // out in the order far, near, so below t[0] is the far text and t[1] the near one.
  texts = {far_text, near_text, behind};
  Build();
  const auto t = Of(wk::HudCommand::Kind::Text);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0]->text, "far");
  // One unit at distance 5 with tan(45°) = 1: a fifth of half the screen height.
  EXPECT_NEAR(t[1]->font_px, 720.0f / 2 / 5, 0.01f);
  EXPECT_NEAR(t[0]->font_px, t[1]->font_px / 2, 0.01f);
  // Anchor 4 centres the text on the projected point, the middle of the screen.
  EXPECT_NEAR((t[1]->box_min.x + t[1]->box_max.x) / 2, 640, 0.01f);
  EXPECT_NEAR((t[1]->box_min.y + t[1]->box_max.y) / 2, 360, 0.01f);
}

TEST(HudGeometry, ClippingThroughACornerLeavesNoRepeatedPoint) {
  const std::vector<wk::Vec2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The diagonal passes exactly through two corners.
  const auto half = wk::hud::ClipHalfPlane(square, {0, 0}, glm::normalize(wk::Vec2(-1, 1)));
  EXPECT_NEAR(wk::hud::PolygonArea(half), 0.5f, 1e-5f);
  // The square ends at x = 1, so nothing of it lies beyond x = 2. Were the other side kept, the
  // whole square would be left.
  EXPECT_TRUE(wk::hud::ClipHalfPlane(square, {2, 0}, {1, 0}).empty());
}

// The balanced triangles of a convex polygon cover it exactly once: n - 2 of them, each wound
// as the polygon, their areas adding up to its area, and no point more often than its share
// (a fan from point 0 would touch it n - 2 times).
class BalancedTriangles : public testing::TestWithParam<int> {};

TEST_P(BalancedTriangles, CoverTheConvexPolygonOnce) {
  const int n = GetParam();
  std::vector<wk::Vec2> poly;
  // Points on an ellipse with half axes 50 and 30, in order round it, which keeps the polygon
  // convex for each n.
  for (int i = 0; i < n; ++i)
    poly.push_back({std::cos(2 * kPi * float(i) / float(n)) * 50,
                    std::sin(2 * kPi * float(i) / float(n)) * 30});
  int triangles = 0;
  float area = 0;
  // How many triangles touch each point, the figure that tells a balanced split from a fan.
  std::vector<int> uses(size_t(n), 0);
  wk::hud::ForEachBalancedTriangle(n, [&](int a, int b, int c) {
    ++triangles;
    for (int k : {a, b, c}) {
      ASSERT_TRUE(k >= 0 && k < n) << k;
      ++uses[size_t(k)];
    }
    const float t = wk::hud::PolygonArea({poly[size_t(a)], poly[size_t(b)], poly[size_t(c)]});
    EXPECT_GT(t, 0) << a << " " << b << " " << c;
    area += t;
  });
  EXPECT_EQ(triangles, std::max(n - 2, 0));
  if (n >= 3) {
    // The tolerance is a thousandth of the area, since rounding adds up over the 998 triangles of
    // the largest case.
    EXPECT_NEAR(area, wk::hud::PolygonArea(poly), 1e-3f * wk::hud::PolygonArea(poly));
    // The allowed count grows with the logarithm of n: for 1000 points it is 2 + 2 × 9 = 20, where
    // a fan would use its first point 998 times.
    EXPECT_LE(*std::max_element(uses.begin(), uses.end()), 2 + 2 * int(std::log2(float(n))));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BalancedTriangles, testing::Values(2, 3, 4, 5, 7, 28, 72, 1000));

}  // namespace

namespace {

// A command for the tidying rules: a fill of one of two squares (0 or 1), or a text.
struct Cmd {
  // Listed first so the cases can be written short: {0, 1, 0.25f} is square 0 with red 1 and alpha
  // 0.25, and {-1} is an opaque text.
  int square = 0;  // -1: a text
  float r = 1, a = 1;
  bool sprite = false, joined = false;
};

// Squares keep HudCommand's default kind and add four points of their own to the shared array, so
// two commands on the same square match by position and not by index. Square 0 spans x 0 to 8 and
// square 1 spans 10 to 18, so the two don't touch.
wk::HudList ListOf(const std::vector<Cmd>& cmds) {
  wk::HudList list;
  for (const Cmd& c : cmds) {
    wk::HudCommand h;
    if (c.square < 0) {
      h.kind = wk::HudCommand::Kind::Text;
    } else {
      h.first = uint32_t(list.points.size());
      h.count = 4;
      const float o = 10.0f * float(c.square);
      for (wk::Vec2 p : {wk::Vec2(0, 0), wk::Vec2(8, 0), wk::Vec2(8, 8), wk::Vec2(0, 8)})
        list.points.push_back({p + wk::Vec2(o, 0), {}});
    }
    h.color = {c.r, 0.5f, 0.5f, c.a};
    if (c.sprite) h.sprite = "ui/coin";
    h.joined = c.joined;
    list.commands.push_back(h);
  }
  return list;
}

// `alphas` and `rim_only` run side by side, one entry for each command that is left. A merged pair
// therefore has a single entry in both.
struct TidyCase {
  const char* name;
  std::vector<Cmd> in;
  std::vector<float> alphas;  // of the commands left after merging
  std::vector<bool> rim_only;
  friend void PrintTo(const TidyCase& c, std::ostream* os) { *os << c.name; }
};

class TidyRules : public testing::TestWithParam<TidyCase> {};

TEST_P(TidyRules, MergeStackedFillsAndMarkHiddenInsides) {
  const TidyCase& t = GetParam();
  wk::HudList list = ListOf(t.in);
  // Merging goes first because it shortens the list; the marks, and the indices of the expected
  // values, belong to the shortened one.
  wk::hud::MergeStackedFills(list);
  wk::hud::MarkHiddenInsides(list);
  ASSERT_EQ(list.commands.size(), t.alphas.size());
  for (size_t i = 0; i < t.alphas.size(); ++i) {
    EXPECT_NEAR(list.commands[i].color.a, t.alphas[i], 1e-5f) << i;
    EXPECT_EQ(list.commands[i].rim_only, t.rim_only[i]) << i;
  }
}

// Merging must look the same as drawing the fills one over the other, so what shows through
// multiplies: alphas 0.25 and 0.16 give 1 - 0.75 × 0.84 = 0.37, and three times 0.5 gives 1 -
// 0.125 = 0.875. A hidden fill isn't removed but marked rim_only, even when a command on the other
// square comes between it and the opaque fill that covers it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TidyRules,
    testing::Values(
        TidyCase{"same_square_same_colour_merge", {{0, 1, 0.25f}, {0, 1, 0.16f}}, {0.37f}, {false}},
        TidyCase{
            "three_in_a_row_merge", {{0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f}}, {0.875f}, {false}},
        TidyCase{"other_colour_stays",
                 {{0, 1, 0.25f}, {0, 0.5f, 0.16f}},
                 {0.25f, 0.16f},
                 {false, false}},
        TidyCase{
            "other_square_stays", {{0, 1, 0.25f}, {1, 1, 0.16f}}, {0.25f, 0.16f}, {false, false}},
        TidyCase{"a_text_between_keeps_both",
                 {{0, 1, 0.25f}, {-1}, {0, 1, 0.16f}},
                 {0.25f, 1, 0.16f},
                 {false, false, false}},
        TidyCase{"sprites_stay",
                 {{0, 1, 0.25f, true}, {0, 1, 0.16f, true}},
                 {0.25f, 0.16f},
                 {false, false}},
        TidyCase{"opaque_over_the_same_square_hides_the_inside",
                 {{0, 0.2f, 0.5f}, {1, 1, 1}, {0, 1, 1}},
                 {0.5f, 1, 1},
                 {true, false, false}},
        TidyCase{"translucent_over_hides_nothing",
                 {{0, 0.2f, 0.5f}, {0, 1, 0.9f}},
                 {0.5f, 0.9f},
                 {false, false}},
        TidyCase{"opaque_elsewhere_hides_nothing",
                 {{0, 0.2f, 0.5f}, {1, 1, 1}},
                 {0.5f, 1},
                 {false, false}},
        TidyCase{"an_opaque_sprite_may_be_see_through",
                 {{0, 0.2f, 0.5f}, {0, 1, 1, true}},
                 {0.5f, 1},
                 {false, false}},
        TidyCase{"joined_pieces_have_no_rim",
                 {{0, 0.2f, 0.5f, false, true}, {0, 1, 1}},
                 {0.5f, 1},
                 {false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Pieces for the batching order: a box of 10 pixels in cells 20 pixels apart (column, row; when
// `wide`, reaching to half a pixel short of the next cell) and a kind.
struct Piece {
  int col, row, kind;
  bool wide = false;
};

struct BatchCase {
  const char* name;
  std::vector<Piece> pieces;
  // Indices into `pieces` in the order they are to be drawn, not the pieces' kinds.
  std::vector<int> order;
  friend void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }
};

// Fills two arrays that BatchOrder reads side by side: entry i of each belongs to piece i. A
// normal box ends 10 pixels before the next cell; a wide one ends at 19.5 of 20, near enough to
// count as touching.
void Split(const std::vector<Piece>& pieces, std::vector<wk::hud::HudBox>& boxes,
           std::vector<int>& kinds) {
  for (const Piece& p : pieces) {
    const wk::Vec2 lo{20.0f * float(p.col), 20.0f * float(p.row)};
    boxes.push_back({lo, lo + wk::Vec2(p.wide ? 19.5f : 10, 10)});
    kinds.push_back(p.kind);
  }
}

class BatchOrders : public testing::TestWithParam<BatchCase> {};

// In the case with two panels and a label on each, the kinds listed as 0, 1, 0, 1 make four runs.
// The order 0, 2, 1, 3 makes two, and each label still comes after its own panel.
TEST_P(BatchOrders, GroupKindsAndKeepOverlapsInOrder) {
  std::vector<wk::hud::HudBox> boxes;
  std::vector<int> kinds, order;
  Split(GetParam().pieces, boxes, kinds);
  wk::hud::BatchOrder(boxes, kinds, order);
  EXPECT_EQ(order, GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchOrders,
    testing::Values(
        BatchCase{"nothing", {}, {}},
        // Panels and their labels side by side: all panels first, then all labels.
        BatchCase{"apart_kinds_come_together",
                  {{0, 0, 0}, {0, 1, 1}, {1, 0, 0}, {1, 1, 1}, {2, 0, 0}},
                  {0, 2, 4, 1, 3}},
        // A label on its panel stays over it; the next panel may still join the first.
        BatchCase{"a_label_over_its_panel_waits_for_it",
                  {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}},
                  {0, 2, 1, 3}},
        // Panel, label on it, a second panel over the label: three runs, in the listed order.
        BatchCase{"a_stack_keeps_its_order", {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}}, {0, 1, 2}},
        // Boxes less than a pixel apart may share a pixel's edge: they keep their order.
        BatchCase{
            "touching_boxes_keep_their_order", {{0, 0, 0}, {1, 0, 1, true}, {2, 0, 0}}, {0, 1, 2}},
        // The label over the first panel holds back the second panel over it, not a third apart.
        BatchCase{"a_waiting_piece_holds_back_only_what_it_overlaps",
                  {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {3, 3, 0}},
                  {0, 3, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// Random HUDs: the order takes every piece once, keeps every overlapping pair as listed, and
// never needs more runs of one kind than the listed order had.
TEST(BatchOrders, RandomPiecesKeepEveryOverlapInOrder) {
  // A fixed seed gives the same HUDs on each run, so a failing round can be repeated. The
  // arithmetic is unsigned, where overflow simply wraps; the upper bits are used because the low
  // bits of such a generator repeat quickly.
  unsigned seed = 7;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % unsigned(n));
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<Piece> pieces;
    const int n = 1 + next(40);
    // The braces matter: they evaluate their values from left to right, so the random sequence is
    // shared out the same way by each compiler. Up to 40 pieces fall on 24 cells, so overlaps are
    // common, and about one piece in four is wide.
    for (int i = 0; i < n; ++i) pieces.push_back({next(6), next(4), next(3), next(4) == 0});
    std::vector<wk::hud::HudBox> boxes;
    std::vector<int> kinds, order;
    Split(pieces, boxes, kinds);
    wk::hud::BatchOrder(boxes, kinds, order);
    ASSERT_EQ(int(order.size()), n);
    // The inverse of the order: `at` tells at which place a piece is drawn. The -1 marks a piece
    // not yet seen, so n entries without a repeat take each piece once.
    std::vector<int> at(size_t(n), -1);
    for (int k = 0; k < n; ++k) {
      ASSERT_EQ(at[size_t(order[size_t(k)])], -1);
      at[size_t(order[size_t(k)])] = k;
    }
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const auto &a = boxes[size_t(i)], &b = boxes[size_t(j)];
        // Each box is widened by one pixel, the same margin as in the touching case above. A wide
        // box ending at 19.5 meets its neighbour at 20, since 20 < 20.5, while a normal one ending
        // at 10 doesn't.
        const bool overlap = a.lo.x < b.hi.x + 1 && b.lo.x < a.hi.x + 1 && a.lo.y < b.hi.y + 1 &&
                             b.lo.y < a.hi.y + 1;
        if (overlap) {
          EXPECT_LT(at[size_t(i)], at[size_t(j)]) << "round " << round;
        }
      }
    // Counts the places where the kind changes, plus one for the start: kinds 0, 1, 0 give 3 runs
    // and 0, 0, 1 give 2. Testing k == 0 first keeps index(k - 1) from being asked for -1.
    auto runs = [&](auto index) {
      int r = 0;
      for (int k = 0; k < n; ++k)
        r += k == 0 || kinds[size_t(index(k))] != kinds[size_t(index(k - 1))];
      return r;
    };
    // The first lambda walks the pieces in the computed order, the second as they were listed.
    EXPECT_LE(runs([&](int k) { return order[size_t(k)]; }), runs([](int k) { return k; }));
  }
}

}  // namespace
