/*
 * Checks which element takes a pointer press, when a press becomes a click or a slider change, and
 * what a click then calls. Each test loads a small canvas, hooks counters or recorders onto the
 * buttons and sliders, then drives Down, Move, Up or Tap. Those helpers take positions in layout
 * coordinates, with y going up, so they can be compared directly with the rects in the scene. A
 * press belongs to the element it started on until that pointer is released or cancelled, and most
 * tests probe what happens in between.
 */
#include "platform/ui/UiFixture.h"

namespace uitest {
namespace {

// Two elements over the same 200 x 100 rect at (100, 100): "Back", a button, and "Front", drawn
// after it, of the kind under test.
struct HitCase {
  const char* what;
  // Pasted straight after the RectTransform in the JSON array, so it must be empty or begin with a
  // comma.
  const char* front_components;  // JSON components after the RectTransform
  bool front_active;
  int back_clicks;
  int front_clicks;
  bool over_ui;
};

class HitTesting : public UiTest, public ::testing::WithParamInterface<HitCase> {};

// PointerOverUi measures y from the top of the 720 high screen, hence 720 - 150 for the point that
// Tap calls (150, 150). Some fronts have no Button, so the listener is added only if one is found.
TEST_P(HitTesting, TopmostElementTakesThePress) {
  const HitCase& c = GetParam();
  Load(CanvasScene(R"({"name":"Back","components":[)" + At(100, 100, 200, 100) +
                   R"(,{"type":"Image"},{"type":"Button"}]},{"name":"Front","active":)" +
                   (c.front_active ? "true" : "false") + R"(,"components":[)" +
                   At(100, 100, 200, 100) + c.front_components + "]}"));
  int back = 0, front = 0;
  Get<wk::Button>("UI/Back")->AddListener([&] { ++back; });
  if (wk::Button* b = Get<wk::Button>("UI/Front")) b->AddListener([&] { ++front; });
  EXPECT_EQ(ui().PointerOverUi({150, 720 - 150}), c.over_ui) << c.what;
  Tap(150, 150);
  EXPECT_EQ(back, c.back_clicks) << c.what;
  EXPECT_EQ(front, c.front_clicks) << c.what;
}

// A press goes to the topmost element that accepts it, and never falls through to Back once
// something has blocked it. An image or text blocks without having a click of its own, unless
// raycast_target is off. A non-interactable button still swallows the press, whereas a disabled
// one drops out and leaves its image to block. The pointer is over the UI in each case, since Back
// is always underneath.
INSTANTIATE_TEST_SUITE_P(
    Cases, HitTesting,
    ::testing::Values(
        HitCase{"nothing in front", "", true, 1, 0, true},
        HitCase{"a button in front wins", R"(,{"type":"Image"},{"type":"Button"})", true, 0, 1,
                true},
        HitCase{"a button without any graphic still takes the press", R"(,{"type":"Button"})", true,
                0, 1, true},
        HitCase{"a non-interactable button blocks and does nothing",
                R"(,{"type":"Image"},{"type":"Button","interactable":false})", true, 0, 0, true},
        HitCase{"a raycast image blocks", R"(,{"type":"Image"})", true, 0, 0, true},
        HitCase{"a text blocks too", R"(,{"type":"Text","text":"hi"})", true, 0, 0, true},
        HitCase{"an image that is no raycast target lets it through",
                R"(,{"type":"Image","raycast_target":false})", true, 1, 0, true},
        HitCase{"a disabled button's image still blocks",
                R"(,{"type":"Image"},{"type":"Button","enabled":false})", true, 0, 0, true},
        HitCase{"an inactive element is not there", R"(,{"type":"Image"},{"type":"Button"})", false,
                1, 0, true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(UiTest, PressesMissingEveryElementDoNothing) {
  Load(CanvasScene(R"({"name":"B","components":[)" + At(100, 100, 200, 100) +
                   R"(,{"type":"Image"},{"type":"Button"}]})"));
  int clicks = 0;
  Get<wk::Button>("UI/B")->AddListener([&] { ++clicks; });
  EXPECT_FALSE(ui().PointerOverUi({50, 720 - 50}));
  Tap(50, 50);
  // The rect spans x 100 to 300, so 301 is one unit outside.
  Tap(301, 150);
  EXPECT_EQ(clicks, 0);
  Tap(300, 200);  // edges belong to the rect
  EXPECT_EQ(clicks, 1);
}

// The label covers the whole button and is drawn on top, so it is what the press hits first. Text
// blocks a button that is merely behind it, as in the cases above, but hands the press to one that
// is its ancestor.
TEST_F(UiTest, AGraphicInsideAButtonPassesThePressUpToIt) {
  Load(CanvasScene(R"({"name":"B","components":[)" + At(100, 100, 200, 100) +
                   R"(,{"type":"Image"},{"type":"Button"}],"children":[{"name":"Label",
                   "components":[{"type":"RectTransform","anchor_min":[0,0],"anchor_max":[1,1],
                   "size_delta":[0,0]},{"type":"Text","text":"Go"}]}]})"));
  int clicks = 0;
  Get<wk::Button>("UI/B")->AddListener([&] { ++clicks; });
  Tap(150, 150);
  EXPECT_EQ(clicks, 1);
}

// Two separate buttons, A over x 0 to 100 and B over x 200 to 300, with a gap between them. Tests
// use x = 50 for A and x = 250 for B.
class ButtonPress : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Load(CanvasScene(R"({"name":"A","components":[)" + At(0, 0, 100, 100) +
                     R"(,{"type":"Image"},{"type":"Button"}]},{"name":"B","components":[)" +
                     At(200, 0, 100, 100) + R"(,{"type":"Image"},{"type":"Button"}]})"));
    a = Get<wk::Button>("UI/A");
    b = Get<wk::Button>("UI/B");
    a->AddListener([this] { ++a_clicks; });
    b->AddListener([this] { ++b_clicks; });
  }
  wk::Button* a = nullptr;
  wk::Button* b = nullptr;
  int a_clicks = 0, b_clicks = 0;
};

TEST_F(ButtonPress, ClicksOnReleaseOverTheSameButtonOnly) {
  Down(50, 50);
  EXPECT_TRUE(a->pressed);
  EXPECT_EQ(a_clicks, 0);  // not on the press
  Move(250, 50);
  EXPECT_FALSE(a->pressed);  // the pressed look follows the pointer
  Up(250, 50);
  EXPECT_EQ(a_clicks, 0);
  EXPECT_EQ(b_clicks, 0);  // B never took the press

  // Leaving the button does not give up the press: coming back restores the pressed look, and only
  // the place of release decides the click.
  Down(50, 50);
  Move(250, 50);
  Move(60, 60);
  EXPECT_TRUE(a->pressed);
  Up(60, 60);
  EXPECT_EQ(a_clicks, 1);
  EXPECT_FALSE(a->pressed);
}

// The last argument is the pointer id. Presses are kept per id, so releasing pointer 2 first
// clicks B and leaves the press on A waiting for pointer 1.
TEST_F(ButtonPress, TwoPointersPressTwoButtonsAtOnce) {
  Down(50, 50, 1);
  Down(250, 50, 2);
  Up(250, 50, 2);
  EXPECT_EQ(b_clicks, 1);
  EXPECT_EQ(a_clicks, 0);
  Up(50, 50, 1);
  EXPECT_EQ(a_clicks, 1);
}

// Three ways to lose a press between down and up: cancelling it, making the button
// non-interactable, and deactivating its entity. The release checks the button's state again
// instead of relying on what held at the press.
TEST_F(ButtonPress, CancelledOrSwitchedOffPressesDoNotClick) {
  Down(50, 50);
  ui().CancelPointers();
  Up(50, 50);
  EXPECT_EQ(a_clicks, 0);
  EXPECT_FALSE(a->pressed);

  Down(50, 50);
  a->interactable = false;
  Up(50, 50);
  EXPECT_EQ(a_clicks, 0);

  // Restored first, because a non-interactable button would not take the next press and the last
  // step would pass without testing anything.
  a->interactable = true;
  Down(50, 50);
  tw->Find("UI/A")->SetActive(false);
  Up(50, 50);
  EXPECT_EQ(a_clicks, 0);
  EXPECT_FALSE(a->pressed);
}

// The result tells whether a click happened: it is false for an unknown path, a non-interactable
// button and an inactive one, and the counters stay as they were.
TEST_F(ButtonPress, ScriptedClicksByPathOrName) {
  EXPECT_TRUE(ui().ClickButton("UI/A"));
  EXPECT_TRUE(ui().ClickButton("B"));
  EXPECT_EQ(a_clicks, 1);
  EXPECT_EQ(b_clicks, 1);
  EXPECT_FALSE(ui().ClickButton("UI/Nope"));
  b->interactable = false;
  EXPECT_FALSE(ui().ClickButton("UI/B"));
  EXPECT_EQ(b_clicks, 1);
  tw->Find("UI/A")->SetActive(false);
  EXPECT_FALSE(ui().ClickButton("UI/A"));
}

// Key names match regardless of case. Holding J for three frames gives one click, and with B
// non-interactable the same key falls to A, the next one down.
TEST_F(ButtonPress, ShortcutKeyClicksTheTopmostInteractableButtonOncePerPress) {
  a->shortcut = "J";
  b->shortcut = "J";  // B is later, so on top
  tw->Frames(1);
  EXPECT_EQ(ui().FindButtonByShortcut("j"), b);
  wk::Input::SetKeyState("J", true);
  tw->Frames(3);
  EXPECT_EQ(b_clicks, 1);
  EXPECT_EQ(a_clicks, 0);
  wk::Input::SetKeyState("J", false);
  b->interactable = false;
  // Runs a frame with the key up, so that the next SetKeyState counts as a new press and not as
  // the old one still held.
  tw->Frames(1);
  EXPECT_EQ(ui().FindButtonByShortcut("J"), a);
  wk::Input::SetKeyState("J", true);
  tw->Frames(1);
  EXPECT_EQ(a_clicks, 1);
  EXPECT_EQ(b_clicks, 1);
  EXPECT_EQ(ui().FindButtonByShortcut("Space"), nullptr);
}

// A button bound in the scene to methods of a receiver, as the level editor wires menus.
class PersistentCalls : public UiTest {
 protected:
  // A method may be written with its component type in front, as in "Receiver.SetLevel", or alone.
  // Arguments are stored as text and converted to what the method takes: "7" arrives as a number
  // and "2.5" is recorded as 2.50.
  void SetUp() override {
    UiTest::SetUp();
    Load(CanvasScene(R"({"name":"Btn","components":[)" + At(0, 0, 100, 100) +
                         R"(,{"type":"Image"},{"type":"Button","on_click":[
          {"target":"Recv","method":"Receiver.SetLevel","arg":"7"},
          {"target":"Recv","method":"SetName","arg":"wolf"},
          {"target":"Recv","method":"Hit"},
          {"target":"Recv","method":"SetScale","arg":"2.5"},
          {"target":"Recv","method":"SetFlag","arg":"true"}]}]})",
                     R"({"name":"Recv","components":[{"type":"Receiver"}]})"));
    btn = Get<wk::Button>("UI/Btn");
    recv = Get<Receiver>("Recv");
  }
  wk::Button* btn = nullptr;
  Receiver* recv = nullptr;
};

TEST_F(PersistentCalls, RunInOrderWithConvertedArgumentsBeforeCodeListeners) {
  btn->AddListener([this] { recv->calls.push_back("code"); });
  Tap(50, 50);
  EXPECT_EQ(recv->calls, (std::vector<std::string>{"SetLevel 7", "SetName wolf", "Hit",
                                                   "SetScale 2.50", "SetFlag true", "code"}));
  EXPECT_EQ(tw->log().Errors(), 0);
}

// Ends at 10, not 11, so the first listener is really gone while one added afterwards works. The
// five calls from the scene are not touched.
TEST_F(PersistentCalls, RemoveAllListenersKeepsTheSceneCalls) {
  int code = 0;
  btn->AddListener([&] { ++code; });
  btn->RemoveAllListeners();
  btn->AddListener([&] { code += 10; });
  EXPECT_TRUE(btn->Click());
  EXPECT_EQ(code, 10);
  EXPECT_EQ(recv->calls.size(), 5u);
}

// One broken call is put in front of the good ones and two behind, so stopping at the first
// failure would lose the five good calls. They fail for different reasons: an unknown method, a
// component type the target does not have, and no target. Each adds one error, and Click() still
// reports true.
TEST_F(PersistentCalls, BrokenCallsLogOneLineAndTheRestStillRun) {
  btn->on_click.insert(btn->on_click.begin(), wk::PersistentCall{&recv->entity(), "Nope", ""});
  btn->on_click.push_back(wk::PersistentCall{&recv->entity(), "Button.Hit", ""});
  btn->on_click.push_back(wk::PersistentCall{nullptr, "Hit", ""});
  EXPECT_TRUE(btn->Click());
  EXPECT_EQ(recv->calls.size(), 5u);
  EXPECT_EQ(tw->log().Errors(), 3);
  EXPECT_TRUE(tw->log().Contains("\"Nope\""));
  EXPECT_TRUE(tw->log().Contains("target entity is missing"));
}

// Click() called from code obeys the same conditions as a pointer, and a refused click skips the
// scene calls too.
TEST_F(PersistentCalls, NotInteractableOrSwitchedOffButtonsDoNotClick) {
  btn->interactable = false;
  EXPECT_FALSE(btn->Click());
  btn->interactable = true;
  btn->set_enabled(false);
  EXPECT_FALSE(btn->Click());
  EXPECT_TRUE(recv->calls.empty());
}

// A 200 x 20 slider at (100, 100); pointer x 100..300 maps to 0..1.
class SliderDrag : public UiTest {
 protected:
  // The fill is a child stretched over the whole slider and named by its full path. Value changes
  // and press events are recorded in separate lists, so their order relative to each other is not
  // checked.
  void SetUp() override {
    UiTest::SetUp();
    Load(CanvasScene(
        R"({"name":"S","components":[)" + At(100, 100, 200, 20) +
        R"(,{"type":"Image"},{"type":"Slider","fill_rect":"UI/S/Fill"}],"children":[{"name":"Fill","components":[
                     {"type":"RectTransform","anchor_min":[0,0],"anchor_max":[1,1],
                     "size_delta":[0,0]},{"type":"Image"}]}]})"));
    s = Get<wk::Slider>("UI/S");
    s->onValueChanged.Subscribe(subs, [this](float v) { changes.push_back(v); });
    s->onPointerDown.Subscribe(subs, [this] { events.push_back("down"); });
    s->onPointerUp.Subscribe(subs, [this] { events.push_back("up"); });
  }
  wk::Slider* s = nullptr;
  wk::Connections subs;
  std::vector<float> changes;
  std::vector<std::string> events;
};

// The value is the pointer's share of the width: (150 - 100) / 200 = 0.25. Releasing at the spot
// of the last move adds no fourth change.
TEST_F(SliderDrag, DraggingSetsTheValueAndRaisesTheEvents) {
  Down(150, 110);
  EXPECT_FLOAT_EQ(s->value, 0.25f);
  Move(250, 110);
  EXPECT_FLOAT_EQ(s->value, 0.75f);
  Move(900, 400);  // anywhere once held; clamped
  EXPECT_FLOAT_EQ(s->value, 1);
  Up(900, 400);
  EXPECT_EQ(changes, (std::vector<float>{0.25f, 0.75f, 1}));
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
  ui().Layout();
  EXPECT_EQ(RectOf("UI/S/Fill"), (wk::Rect{100, 100, 200, 20}));
}

// A quarter of the 200 wide track is 50; the left edge stays at 100.
TEST_F(SliderDrag, FillFollowsTheValue) {
  s->set_value(0.25f);
  ui().Layout();
  EXPECT_EQ(RectOf("UI/S/Fill"), (wk::Rect{100, 100, 50, 20}));
}

// Clamping comes before the comparison: 2 becomes 1, so setting 1 again changes nothing, and -3
// becomes 0. With whole numbers up to 10, 2.6 rounds to 3 and is the third change. The silent
// setter clamps and rounds as well but adds none, so the count stays at 3.
TEST_F(SliderDrag, SetValueClampsRoundsAndRaisesOnlyOnChange) {
  s->set_value(2);
  s->set_value(1);
  s->set_value(-3);
  EXPECT_EQ(changes, (std::vector<float>{1, 0}));
  s->max_value = 10;
  s->whole_numbers = true;
  s->set_value(2.6f);
  EXPECT_EQ(s->value, 3);
  s->SetValueWithoutNotify(4.2f);
  EXPECT_EQ(s->value, 4);
  EXPECT_EQ(changes.size(), 3u);
  EXPECT_FLOAT_EQ(s->normalized_value(), 0.4f);
  // (155 - 100) / 200 = 0.275, times 10 is 2.75, which rounds to 3.
  Down(155, 110);  // 0.275 of 10, rounded
  EXPECT_EQ(s->value, 3);
  Up(155, 110);
}

// At x = 250 the value would otherwise become 0.75. The down and up events are held back too, not
// just the change.
TEST_F(SliderDrag, ANonInteractableSliderIgnoresThePointer) {
  s->interactable = false;
  Tap(250, 110);
  EXPECT_EQ(s->value, 0);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace uitest
