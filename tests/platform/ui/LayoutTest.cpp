/*
 * Checks where UI elements end up on screen, how a canvas scales with the screen, and what goes
 * into the draw list and in which order. Most tests splice JSON fragments into a scene, load it,
 * and compare rects looked up by hierarchy path, or the items from Drawables(), with hand-computed
 * numbers. Rects have their origin at the bottom left with y going up, on a 1280 x 720 reference
 * screen. Results can be read straight after Load; after a later change to screen size, fields or
 * hierarchy the tests run ui().Layout() or a frame first, except where an entity is destroyed.
 */
#include <cmath>

#include "platform/ui/UiFixture.h"

namespace uitest {
namespace {

using wk::Rect;

// The string fields are pasted into the scene JSON unchanged, so each must be a valid JSON array,
// such as "[0.5,0.5]". A malformed one breaks the whole scene text, not just its own field.
struct LayoutCase {
  const char* what;
  const char* anchor_min;
  const char* anchor_max;
  // A fraction of the element's own size: the point that is placed at the anchor plus pos, and
  // that stays fixed when scale changes the size.
  const char* pivot;
  const char* pos;
  // Added to the distance between the anchors, not an absolute size. With equal anchors that
  // distance is 0 and this is the size itself; with anchors 0 and 1 a value of -20 gives 1280 - 20
  // = 1260 wide.
  const char* size;
  const char* scale;
  Rect expected;
};

class RectLayout : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

// The scale goes on the entity while the other values go on its RectTransform, so one case covers
// how the two combine. The failure message prints the case's description because the generated
// test name holds only an index.
TEST_P(RectLayout, PlacesTheElementOnTheReferenceScreen) {
  const LayoutCase& c = GetParam();
  Load(CanvasScene(std::string(R"({"name":"E","scale":)") + c.scale +
                   R"(,"components":[{"type":"RectTransform","anchor_min":)" + c.anchor_min +
                   R"(,"anchor_max":)" + c.anchor_max + R"(,"pivot":)" + c.pivot +
                   R"(,"anchored_position":)" + c.pos + R"(,"size_delta":)" + c.size + "}]}"));
  EXPECT_EQ(RectOf("UI/E"), c.expected) << c.what;
}

// Worked examples: the top-right case starts at (1280, 720), moves by -5 to (1275, 715), and with
// its pivot at the upper right corner extends 30 left and down, to (1245, 685). Along the top, the
// pivot's y of 1 hangs the 50 high strip below 720, so y is 670. Scale 2 about the centre (640,
// 360) turns 100 into 200, so the corner moves to (540, 260). Test names use the index since gtest
// allows no spaces or punctuation in them.
INSTANTIATE_TEST_SUITE_P(Cases, RectLayout,
                         ::testing::Values(LayoutCase{"centred default",
                                                      "[0.5,0.5]",
                                                      "[0.5,0.5]",
                                                      "[0.5,0.5]",
                                                      "[0,0]",
                                                      "[100,100]",
                                                      "[1,1,1]",
                                                      {590, 310, 100, 100}},
                                           LayoutCase{"bottom-left corner",
                                                      "[0,0]",
                                                      "[0,0]",
                                                      "[0,0]",
                                                      "[10,20]",
                                                      "[50,40]",
                                                      "[1,1,1]",
                                                      {10, 20, 50, 40}},
                                           LayoutCase{"top-right, pivot at its corner",
                                                      "[1,1]",
                                                      "[1,1]",
                                                      "[1,1]",
                                                      "[-5,-5]",
                                                      "[30,30]",
                                                      "[1,1,1]",
                                                      {1245, 685, 30, 30}},
                                           LayoutCase{"stretched with a margin",
                                                      "[0,0]",
                                                      "[1,1]",
                                                      "[0.5,0.5]",
                                                      "[0,0]",
                                                      "[-20,-20]",
                                                      "[1,1,1]",
                                                      {10, 10, 1260, 700}},
                                           LayoutCase{"stretched horizontally along the top",
                                                      "[0,1]",
                                                      "[1,1]",
                                                      "[0.5,1]",
                                                      "[0,0]",
                                                      "[0,50]",
                                                      "[1,1,1]",
                                                      {0, 670, 1280, 50}},
                                           LayoutCase{"local scale grows it around its pivot",
                                                      "[0.5,0.5]",
                                                      "[0.5,0.5]",
                                                      "[0.5,0.5]",
                                                      "[0,0]",
                                                      "[100,100]",
                                                      "[2,2,1]",
                                                      {540, 260, 200, 200}},
                                           LayoutCase{"local scale around a corner pivot",
                                                      "[0,0]",
                                                      "[0,0]",
                                                      "[0,0]",
                                                      "[10,10]",
                                                      "[100,50]",
                                                      "[0.5,0.5,1]",
                                                      {10, 10, 50, 25}}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Anchors are fractions of the parent's rect, not of the screen, and the results are still in
// canvas coordinates. C leaves out pivot and position and so relies on the defaults, a centred
// pivot and no offset.
TEST_F(UiTest, ChildrenLayOutInsideTheirParentsRect) {
  Load(CanvasScene(R"({"name":"P","components":[)" + At(100, 50, 200, 100) +
                   R"(],"children":[{"name":"C","components":[{"type":"RectTransform",
                   "anchor_min":[0,0],"anchor_max":[1,1],"size_delta":[-10,-10]}]},
                   {"name":"Corner","components":[{"type":"RectTransform","anchor_min":[1,1],
                   "anchor_max":[1,1],"pivot":[1,1],"size_delta":[20,20]}]}]})"));
  EXPECT_EQ(RectOf("UI/P"), (Rect{100, 50, 200, 100}));
  // The parent spans 200 x 100, so the size is 190 x 90, centred on (200, 100): x = 200 - 95 = 105
  // and y = 100 - 45 = 55.
  EXPECT_EQ(RectOf("UI/P/C"), (Rect{105, 55, 190, 90}));
  // The parent's upper right corner is (300, 150), and the pivot there puts the 20 x 20 square at
  // (280, 130).
  EXPECT_EQ(RectOf("UI/P/Corner"), (Rect{280, 130, 20, 20}));
  // C has no Canvas of its own, nor has its parent P, so the lookup has to climb to the root.
  EXPECT_EQ(Get<wk::RectTransform>("UI/P/C")->canvas(), Get<wk::Canvas>("UI"));
}

struct ScaleCase {
  float w, h, match, expected;
};

// A match of 0 uses the width ratio alone and 1 the height ratio alone; values between mix the
// logarithms. At 2560 x 720 the ratios are 2 and 1, so match 0.5 gives 2^(0.5 * 1 + 0.5 * 0) =
// sqrt(2), where a plain average would give 1.5. Doubling one axis and halving the other would
// therefore cancel out to 1.
TEST(CanvasScale, BlendsWidthAndHeightRatiosInLogSpace) {
  wk::Canvas c;  // defaults: 1280 x 720 reference
  const ScaleCase cases[] = {
      {1280, 720, 0.5f, 1},
      {2560, 1440, 0.5f, 2},
      {640, 360, 0, 0.5f},
      {2560, 720, 0, 2},
      {2560, 720, 1, 1},
      {2560, 720, 0.5f, std::sqrt(2.0f)},
      {1280, 1440, 0.5f, std::sqrt(2.0f)},
  };
  for (const ScaleCase& s : cases) {
    c.match_width_or_height = s.match;
    EXPECT_NEAR(c.ScaleFactor({s.w, s.h}), s.expected, 1e-4f)
        << s.w << "x" << s.h << " match " << s.match;
  }
  // In world space the screen size has no say: the same 2560 x 1440 that gave 2 above now gives 1.
  c.render_mode = wk::Canvas::kWorldSpace;
  EXPECT_EQ(c.ScaleFactor({2560, 1440}), 1);
}

// Expand takes the smaller of the two ratios and shrink the larger. For 390 x 844 they are 390 /
// 1280 = 0.305 and 844 / 720 = 1.172, so expand picks the first and shrink the second.
TEST(CanvasScale, ExpandFitsTheWholeReferenceInsideTheScreenAndShrinkFillsIt) {
  wk::Canvas c;  // 1280 x 720 reference
  struct FitCase {
    float w, h;
    int mode;
    float expected;
  };
  const FitCase cases[] = {
      {1280, 720, wk::Canvas::kExpand, 1},
      {390, 844, wk::Canvas::kExpand, 390.0f / 1280},  // a phone held upright: the width decides
      {844, 390, wk::Canvas::kExpand, 390.0f / 720},   // a wide phone: the height decides
      {390, 844, wk::Canvas::kShrink, 844.0f / 720},
      {844, 390, wk::Canvas::kShrink, 844.0f / 1280},
  };
  for (const FitCase& f : cases) {
    c.screen_match_mode = f.mode;
    EXPECT_NEAR(c.ScaleFactor({f.w, f.h}), f.expected, 1e-5f)
        << f.w << "x" << f.h << " mode " << f.mode;
    // Expanded, the reference area always fits on the screen.
    if (f.mode == wk::Canvas::kExpand) {
      // The small allowance covers float rounding on the deciding axis, where the scaled reference
      // equals the screen size: 1280 * (390 / 1280) may land just above 390.
      EXPECT_LE(1280 * c.ScaleFactor({f.w, f.h}), f.w + 1e-3f);
      EXPECT_LE(720 * c.ScaleFactor({f.w, f.h}), f.h + 1e-3f);
    }
  }
}

// Rects come out in screen pixels, with the canvas factor applied to position and size alike. At
// 2560 x 1440 the factor is 2, so (10, 20, 50, 40) becomes (20, 40, 100, 80).
TEST_F(UiTest, ScreenSpaceCanvasScalesItsChildrenToTheScreen) {
  Load(CanvasScene(R"({"name":"E","components":[)" + At(10, 20, 50, 40) + R"(]},
                   {"name":"Full","components":[{"type":"RectTransform","anchor_min":[0,0],
                   "anchor_max":[1,1],"size_delta":[0,0]}]})"));
  ui().SetScreenSize(2560, 1440);
  ui().Layout();
  EXPECT_EQ(RectOf("UI/E"), (Rect{20, 40, 100, 80}));
  EXPECT_EQ(Get<wk::RectTransform>("UI/E")->ScreenScale(), wk::Vec2(2, 2));
  // A wider screen with match 0.5: the canvas is sqrt(2) px per unit and fills the screen.
  ui().SetScreenSize(2560, 720);
  ui().Layout();
  // The full-size child measures the canvas itself. At a factor of sqrt(2) the canvas is about
  // 1810 x 509 units, which multiplies back to 2560 x 720 pixels; dividing and multiplying by an
  // irrational factor is why these checks allow a tolerance.
  const Rect full = RectOf("UI/Full");
  EXPECT_NEAR(full.w, 2560, 1e-2f);
  EXPECT_NEAR(full.h, 720, 1e-2f);
  EXPECT_NEAR(RectOf("UI/E").w, 50 * std::sqrt(2.0f), 1e-3f);
}

// Writes the field directly and never calls Layout(), so the new rect can only come from the pass
// that runs within the frame.
TEST_F(UiTest, TheFramesLayoutPassFollowsChanges) {
  Load(CanvasScene(R"({"name":"E","components":[)" + At(0, 0, 10, 10) + "]}"));
  Get<wk::RectTransform>("UI/E")->anchored_position = {30, 40};
  tw->Frames(1);
  EXPECT_EQ(RectOf("UI/E"), (Rect{30, 40, 10, 10}));
}

// Five cells of 100 in a 320 x 220 container with spacing 10: three columns fit.
std::string GridScene(const std::string& grid_fields, bool second_inactive = false) {
  // The fields in grid_fields follow the spacing array directly, so they must be empty or start
  // with a comma. An inactive C1 stays in the hierarchy and the other children keep their names,
  // which lets tests see who moved into its slot.
  std::string kids;
  for (int i = 0; i < 5; ++i) {
    if (i) kids += ",";
    kids += R"({"name":"C)" + std::to_string(i) + "\"" +
            (i == 1 && second_inactive ? R"(,"active":false)" : "") +
            R"(,"components":[{"type":"RectTransform"}]})";
  }
  return CanvasScene(R"({"name":"G","components":[)" + At(0, 0, 320, 220) +
                     R"(,{"type":"GridLayoutGroup","cell_size":[100,100],"spacing":[10,10])" +
                     grid_fields + R"(}],"children":[)" + kids + "]}");
}

// Three cells and two gaps need 3 * 100 + 2 * 10 = 320, exactly the width, so a column count that
// rounds down too eagerly would show up here. y goes up, so the first row is at 220 - 100 = 120
// and the next one 110 lower, at 10.
TEST_F(UiTest, GridLayoutFillsRowsFromTheTopLeft) {
  Load(GridScene(""));
  EXPECT_EQ(Get<wk::GridLayoutGroup>("UI/G")->ColumnsFor(320, 5), 3);
  EXPECT_EQ(RectOf("UI/G/C0"), (Rect{0, 120, 100, 100}));
  EXPECT_EQ(RectOf("UI/G/C1"), (Rect{110, 120, 100, 100}));
  EXPECT_EQ(RectOf("UI/G/C2"), (Rect{220, 120, 100, 100}));
  EXPECT_EQ(RectOf("UI/G/C3"), (Rect{0, 10, 100, 100}));
  EXPECT_EQ(RectOf("UI/G/C4"), (Rect{110, 10, 100, 100}));
}

// With C1 off, C2 takes the second slot and C3 starts the next row. The first padding value shifts
// x to 5 and the third counts from the top: 220 - 7 - 100 = 113, then 113 - 110 = 3. The fixed
// count of two overrides the three columns that would fit.
TEST_F(UiTest, GridLayoutSkipsInactiveChildrenAndHonoursFixedColumnsAndPadding) {
  Load(GridScene(R"(,"constraint_count":2,"padding":[5,0,7,0])", true));
  EXPECT_EQ(RectOf("UI/G/C0"), (Rect{5, 113, 100, 100}));
  EXPECT_EQ(RectOf("UI/G/C2"), (Rect{115, 113, 100, 100}));
  EXPECT_EQ(RectOf("UI/G/C3"), (Rect{5, 3, 100, 100}));
}

TEST_F(UiTest, GridLayoutCentresTheBlockWithChildAlignment) {
  // Upper-center: two columns (100 + 10 + 100) in 320 leave 110, half of it on the left.
  Load(GridScene(R"(,"constraint_count":2,"child_alignment":1)"));
  EXPECT_EQ(RectOf("UI/G/C0").x, 55);
  EXPECT_EQ(RectOf("UI/G/C1").x, 165);
}

// A parent is drawn before its children, and a subtree is finished before the next sibling starts.
// The canvas with sorting order -1 comes first although it is passed second, and the inactive Off
// is left out.
TEST_F(UiTest, DrawingOrderIsCanvasOrderThenDepthFirstHierarchy) {
  const std::string img = R"({"type":"Image"})";
  Load(CanvasScene(
      R"({"name":"A","components":[{"type":"RectTransform"},)" + img +
          R"(],"children":[{"name":"A1","components":[{"type":"RectTransform"},)" + img +
          R"(]}]},{"name":"B","components":[{"type":"RectTransform"},{"type":"Text","text":"b"}]},
          {"name":"Off","active":false,"components":[{"type":"RectTransform"},)" +
          img + R"(]})",
      R"({"name":"Under","components":[{"type":"Canvas","sorting_order":-1},
         {"type":"RectTransform"},{"type":"Image"}]})",
      1));
  std::vector<std::string> names;
  // Starting at -1 also requires the first z to be 0 or more; after that each z must be strictly
  // greater, so no two items share a depth.
  int last_z = -1;
  for (const wk::DrawItem& d : ui().Drawables()) {
    names.push_back(d.component->entity().name());
    EXPECT_GT(d.z, last_z);
    last_z = d.z;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Under", "A", "A1", "B"}));
  std::vector<std::string> via_callback;
  ui().ForEachDrawable([&](const wk::Component& c, const Rect&, float) {
    via_callback.push_back(c.entity().name());
  });
  EXPECT_EQ(via_callback, names);

  // Sibling order is drawing order: moving A last puts it (and its child) on top.
  tw->Find("UI/A")->set_sibling_index(5);
  ui().Layout();
  names.clear();
  for (const wk::DrawItem& d : ui().Drawables()) names.push_back(d.component->entity().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Under", "B", "A", "A1"}));
}

TEST_F(UiTest, DrawablesCarryButtonTintAndClampedFill) {
  Load(CanvasScene(R"({"name":"Btn","components":[)" + At(0, 0, 100, 100) +
                   R"(,{"type":"Image","color":[1,0,0,1]},
      {"type":"Button"}]},{"name":"Bare","components":[{"type":"RectTransform"},{"type":"Button"}]},
      {"name":"Bar","components":[{"type":"RectTransform"},{"type":"Image","image_type":3}]})"));
  // Returns a copy, so a result does not depend on the list, which later layouts rebuild. A
  // missing name records a failure and yields an empty item, since gtest's fatal macros cannot be
  // used in a function that returns a value.
  auto item_of = [&](const std::string& name) {
    for (const wk::DrawItem& d : ui().Drawables())
      if (d.component->entity().name() == name) return d;
    ADD_FAILURE() << name << " not drawn";
    return wk::DrawItem{};
  };
  EXPECT_EQ(item_of("Btn").color, wk::Color(1, 0, 0, 1));
  // A button with no graphic beside it still gets a draw item, of its own kind.
  EXPECT_EQ(item_of("Bare").kind, wk::DrawItem::Kind::Button);

  Get<wk::Button>("UI/Btn")->interactable = false;
  ui().Layout();
  // The button's state colour multiplies the image's colour. Switched off it halves alpha as well,
  // so (1, 0, 0, 1) becomes (0.5, 0, 0, 0.5); pressed, below, it scales red to 0.8 and leaves
  // alpha at 1.
  EXPECT_EQ(item_of("Btn").color, wk::Color(0.5f, 0, 0, 0.5f));
  EXPECT_EQ(item_of("Btn").alpha, 0.5f);

  Get<wk::Button>("UI/Btn")->interactable = true;
  Down(50, 50);
  EXPECT_TRUE(Get<wk::Button>("UI/Btn")->pressed);
  ui().Layout();
  EXPECT_EQ(item_of("Btn").color, wk::Color(0.8f, 0, 0, 1));
  ui().CancelPointers();

  // Game code may write a share outside 0..1; what is drawn (and stored) stays inside.
  wk::Image* bar = Get<wk::Image>("UI/Bar");
  // A direct write bypasses the setter, so the clamp happens in the layout pass, which also writes
  // the 1 back into the field. The setter tried below clamps at once. NaN needs its own handling
  // there, because comparisons with it are false and an ordinary clamp would let it through.
  bar->fill_amount = 3;
  ui().Layout();
  EXPECT_EQ(item_of("Bar").fill, 1);
  EXPECT_EQ(bar->fill_amount, 1);
  for (const auto& [in, out] : std::vector<std::pair<float, float>>{
           {-0.5f, 0}, {0.25f, 0.25f}, {1.5f, 1}, {std::nanf(""), 0}}) {
    bar->set_fill_amount(in);
    EXPECT_EQ(bar->fill_amount, out) << in;
  }
}

// The count is 1 both before and after, but first for Child and then for Fill, so the name check
// at the end is what proves the swap. Child goes away because its parent is off, though its own
// flags are untouched.
TEST_F(UiTest, DisabledGraphicsAndInactiveBranchesAreNotDrawn) {
  Load(CanvasScene(R"({"name":"Fill","components":[{"type":"RectTransform"},
      {"type":"Image","enabled":false}]},{"name":"Parent","components":[{"type":"RectTransform"}],
      "children":[{"name":"Child","components":[{"type":"RectTransform"},{"type":"Image"}]}]})"));
  EXPECT_EQ(ui().Drawables().size(), 1u);
  tw->Find("UI/Parent")->SetActive(false);
  Get<wk::Image>("UI/Fill")->set_enabled(true);
  ui().Layout();
  ASSERT_EQ(ui().Drawables().size(), 1u);
  EXPECT_EQ(ui().Drawables()[0].component->entity().name(), "Fill");
}

// No Layout() runs between destroying A and reading the list. Drawables() itself must notice the
// loss, or callers would get an item pointing at a destroyed component.
TEST_F(UiTest, DrawListRebuildsWhenSomethingInItWasDestroyed) {
  Load(CanvasScene(R"({"name":"A","components":[{"type":"RectTransform"},{"type":"Image"}]},
      {"name":"B","components":[{"type":"RectTransform"},{"type":"Image"}]})"));
  ASSERT_EQ(ui().Drawables().size(), 2u);
  tw->world().DestroyImmediate(tw->Find("UI/A"));
  ASSERT_EQ(ui().Drawables().size(), 1u);
  EXPECT_EQ(ui().Drawables()[0].component->entity().name(), "B");
}

// The text mesh sits on a plain entity without a canvas and is reported through its own callback.
// Switching the entity off takes effect on the next call, with no layout in between.
TEST_F(UiTest, TextMeshesAreListedWhileActive) {
  Load(R"({"entities":[{"name":"Pop","components":[{"type":"TextMesh","text":"+5"}]}]})");
  std::vector<std::string> texts;
  ui().ForEachTextMesh([&](const wk::TextMesh& t) { texts.push_back(t.text); });
  EXPECT_EQ(texts, std::vector<std::string>{"+5"});
  tw->Find("Pop")->SetActive(false);
  texts.clear();
  ui().ForEachTextMesh([&](const wk::TextMesh& t) { texts.push_back(t.text); });
  EXPECT_TRUE(texts.empty());
}

// The query takes no scene or world argument, so it has to follow components added from code as
// well as loaded ones.
TEST_F(UiTest, EventSystemMarker) {
  Load(CanvasScene(""));
  EXPECT_FALSE(wk::EventSystem::SceneHasEventSystem());
  tw->Create("EventSystem")->AddComponent<wk::EventSystem>();
  EXPECT_TRUE(wk::EventSystem::SceneHasEventSystem());
}

}  // namespace
}  // namespace uitest
