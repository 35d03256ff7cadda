/*
 * Checks how key states, gamepad sticks, injected values and an on-screen joystick come together
 * in the static Input service. Key changes wait until Input::BeginFrame, which turns them into
 * down and up edges, while gamepad and injected axes can be read back at once. GetAxis answers
 * with the source of largest magnitude, and the joystick tests read their results through it, so
 * they cover the path from pointer to axis. Since Input's state is shared by the whole process,
 * tests have to reset it to keep held keys and axes from leaking into the next one.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/ui/UiFixture.h"

namespace uitest {
namespace {

using wk::Input;
using wk::Key;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wk::Log::SetStderr(false);
    Input::Reset();
  }
  void TearDown() override { Input::Reset(); }
  wk::Log::Capture log;
};

// Down and up are each true for one frame, while GetKey stays true from the press until the frame
// that takes in the release.
TEST_F(InputTest, KeyEdgesLastOneFrame) {
  Input::SetKeyState("Space", true);
  EXPECT_FALSE(Input::GetKeyDown(Key::Space));  // nothing changes until the frame begins
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(Key::Space));
  EXPECT_TRUE(Input::GetKey("space"));
  EXPECT_FALSE(Input::GetKeyUp(Key::Space));
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyDown(Key::Space));
  EXPECT_TRUE(Input::GetKey(Key::Space));
  Input::SetKeyState("Space", false);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyUp(Key::Space));
  EXPECT_FALSE(Input::GetKey(Key::Space));
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyUp(Key::Space));
}

// Press and release both arrive before BeginFrame, so one frame reports down, held and up
// together, although the key is already released. The next frame clears all three.
TEST_F(InputTest, ATapBetweenTwoFramesIsStillSeen) {
  Input::SetKeyState(Key::J, true);
  Input::SetKeyState(Key::J, false);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(Key::J));
  EXPECT_TRUE(Input::GetKey(Key::J));
  EXPECT_TRUE(Input::GetKeyUp(Key::J));
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyDown(Key::J));
  EXPECT_FALSE(Input::GetKey(Key::J));
  // Repeating a state is no new edge.
  Input::SetKeyState(Key::J, false);
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyUp(Key::J));
}

TEST_F(InputTest, KeyNamesRoundTripAndIgnoreCase) {
  const std::pair<const char*, Key> names[] = {
      {"Space", Key::Space}, {"J", Key::J},       {"g", Key::G},          {"Escape", Key::Escape},
      {"F11", Key::F11},     {"f12", Key::F12},   {"Up", Key::Up},        {"right", Key::Right},
      {"E", Key::E},         {"7", Key::Num7},    {"Enter", Key::Return}, {"F13", Key::None},
      {"", Key::None},       {"Jump", Key::None}, {"F0", Key::None},
  };
  for (const auto& [name, key] : names) {
    EXPECT_EQ(Input::KeyFromName(name), key) << name;
    if (key != Key::None) {
      // The way back starts from KeyName's own spelling, not the table's, so aliases such as
      // "Enter" and lower-case names need only lead to the same key.
      EXPECT_EQ(Input::KeyFromName(Input::KeyName(key)), key) << name;
    }
  }
  // The warning is given once per name: a repeated call with the same bad name adds no second
  // line.
  Input::SetKeyState("Jump", true);
  Input::SetKeyState("Jump", true);
  EXPECT_EQ(log.Count("unknown key name \"Jump\""), 1);
}

struct AxisCase {
  const char* what;
  std::vector<const char*> keys;
  float horizontal, vertical;
};

// Deriving from InputTest resets Input around each case, so keys held in one case are up in the
// next.
class KeyboardAxes : public InputTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(KeyboardAxes, WasdAndArrowsGiveFullAxes) {
  const AxisCase& c = GetParam();
  for (const char* k : c.keys) Input::SetKeyState(k, true);
  Input::BeginFrame();
  EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal) << c.what;
  EXPECT_EQ(Input::GetAxis("Vertical"), c.vertical) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardAxes,
    ::testing::Values(AxisCase{"none", {}, 0, 0}, AxisCase{"W", {"W"}, 0, 1},
                      AxisCase{"S", {"S"}, 0, -1}, AxisCase{"A", {"A"}, -1, 0},
                      AxisCase{"D", {"D"}, 1, 0}, AxisCase{"arrows", {"Up", "Left"}, -1, 1},
                      AxisCase{"opposites cancel", {"W", "S", "A", "D"}, 0, 0},
                      AxisCase{"letter and arrow together", {"D", "Right"}, 1, 0},
                      AxisCase{"diagonal is not normalised", {"W", "D"}, 1, 1}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(InputTest, GamepadStickHasADeadZone) {
  // The threshold itself passes, and values beyond it are not rescaled: 0.14 gives 0, but 0.15
  // gives 0.15. An input of 3 is clamped to 1.
  const std::pair<float, float> cases[] = {{0.1f, 0},    {-0.14f, 0},    {0.15f, 0.15f},
                                           {0.5f, 0.5f}, {-0.9f, -0.9f}, {3, 1}};
  for (const auto& [in, out] : cases) {
    Input::SetGamepadAxes(in, -in);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), out) << in;
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -out) << in;
  }
}

// Sources are compared by magnitude and not added: -0.8 beats 0.5, then 0.5 beats 0.2, then the A
// key's -1 beats both.
TEST_F(InputTest, TheLargestSourceWinsAndInjectedValuesHold) {
  Input::SetGamepadAxes(0.5f, 0);
  Input::InjectAxis("Horizontal", -0.8f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.8f);
  Input::BeginFrame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.8f);  // held until changed
  Input::InjectAxis("Horizontal", 0.2f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
  Input::SetKeyState("A", true);
  Input::BeginFrame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -1);
  Input::SetKeyState("A", false);
  Input::BeginFrame();
  Input::ClearInjected();
  Input::InjectAxis("Vertical", 7);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);  // clamped
  Input::ClearInjected();
  Input::SetGamepadAxes(0, 0);
  EXPECT_EQ(Input::GetAxis("Vertical"), 0);
}

TEST_F(InputTest, UnknownAxesReadZeroWithOneLogLine) {
  Input::InjectAxis("Fire1", 1);
  EXPECT_EQ(Input::GetAxis("Fire1"), 0);
  EXPECT_EQ(Input::GetAxis("Fire1"), 0);
  EXPECT_EQ(log.Count("unknown axis \"Fire1\""), 1);
}

TEST(InputServiceTest, ANewWorldStartsAtRestAndFramesMakeEdges) {
  Input::SetKeyState("W", true);
  Input::InjectAxis("Horizontal", 1);
  // Creating the world drops the injected axis and also the W press still waiting for a frame,
  // which is why W is not held after the first frame below.
  TestWorld tw;
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
  Input::SetKeyState("E", true);
  tw.Frames(1);
  EXPECT_TRUE(Input::GetKeyDown("E"));
  EXPECT_FALSE(Input::GetKey("W"));
  tw.Frames(1);
  EXPECT_FALSE(Input::GetKeyDown("E"));
  EXPECT_TRUE(Input::GetKey("E"));
  // This test has no fixture to clean up after it, so it must release E itself.
  Input::Reset();
}

// A 200 x 200 stick centred at (200, 200) on the reference screen, radius 80.
class JoystickTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Load(CanvasScene(R"({"name":"Stick","components":[)" + At(100, 100, 200, 200) +
                     R"(,{"type":"Image","shape":2},{"type":"Joystick","knob":"UI/Stick/Knob"}],
                     "children":[{"name":"Knob","components":[{"type":"RectTransform",
                     "size_delta":[60,60]},{"type":"Image","shape":2,"raycast_target":false}]}]},
                     {"name":"Jump","components":[)" +
                     At(1000, 100, 100, 100) + R"(,{"type":"Image"},{"type":"Button"}]})"));
    stick = Get<wk::Joystick>("UI/Stick");
  }
  wk::Vec2 Axes() { return {Input::GetAxis("Horizontal"), Input::GetAxis("Vertical")}; }
  wk::Joystick* stick = nullptr;
};

TEST_F(JoystickTest, DraggingGivesAxesClampedToTheUnitDisc) {
  EXPECT_EQ(wk::Joystick::Active(), stick);
  // The stick's centre is at 200 and its radius is 80, so a press at 240 gives 40 / 80 = 0.5.
  Down(240, 200);
  EXPECT_EQ(Axes(), wk::Vec2(0.5f, 0));
  Move(200, 160);
  EXPECT_EQ(Axes(), wk::Vec2(0, -0.5f));
  // The offset (300, 400) has length 500, giving the direction (0.6, 0.8). The knob stops at 80
  // times that, which is (48, 64) from the centre.
  Move(200 + 300, 200 + 400);  // far outside: direction kept, length 1
  EXPECT_NEAR(Axes().x, 0.6f, 1e-5f);
  EXPECT_NEAR(Axes().y, 0.8f, 1e-5f);
  EXPECT_NEAR(glm::length(stick->KnobOffset()), 80, 1e-3f);
  ui().Layout();
  EXPECT_EQ(RectOf("UI/Stick/Knob").Center(), wk::Vec2(200 + 48, 200 + 64));
  Up(500, 600);
  EXPECT_EQ(Axes(), wk::Vec2(0, 0));
}

TEST_F(JoystickTest, InsideTheDeadZoneReadsZero) {
  Down(207, 200);  // 7 / 80 < 0.1
  EXPECT_EQ(Axes(), wk::Vec2(0, 0));
  Move(209, 200);
  // 9 / 80 = 0.1125 comes through unscaled, even though it is below the 0.15 where a gamepad stick
  // starts to count.
  EXPECT_FLOAT_EQ(Axes().x, 9.0f / 80);
}

TEST_F(JoystickTest, FollowsTheScreenScale) {
  ui().SetScreenSize(2560, 1440);
  // The screen is twice the reference size, so the stick's centre is at pixel 400. Pointer y runs
  // opposite to canvas y, hence the subtraction from the height.
  ui().PointerDown({400 + 80, 1440 - 400}, 0);  // 80 px = 40 canvas units
  EXPECT_FLOAT_EQ(Axes().x, 0.5f);
}

TEST_F(JoystickTest, HiddenSticksAreNotDrawnReadZeroAndIgnoreThePointer) {
  Down(240, 200);
  stick->Hide();
  EXPECT_EQ(Axes(), wk::Vec2(0, 0));
  EXPECT_EQ(wk::Joystick::Active(), stick);  // still found, to show it again
  ui().Layout();
  for (const wk::DrawItem& d : ui().Drawables()) EXPECT_NE(d.component->entity().name(), "Stick");
  // The press made before hiding is ended first, so the next Down is a fresh press on a hidden
  // stick.
  Up(240, 200);
  Down(240, 200);
  EXPECT_EQ(Axes(), wk::Vec2(0, 0));
  EXPECT_FALSE(ui().PointerOverUi({240, 720 - 200}));
  Up(240, 200);
  stick->Show();
  Down(240, 200);
  EXPECT_EQ(Axes(), wk::Vec2(0.5f, 0));
}

TEST_F(JoystickTest, AStickAndAButtonWorkWithTwoFingers) {
  int jumps = 0;
  Get<wk::Button>("UI/Jump")->AddListener([&] { ++jumps; });
  Down(240, 200, 1);
  Down(1050, 150, 2);
  // x = 1060 is still within the button's 1000 to 1100, so the release counts as a click.
  Move(1060, 150, 2);  // the other finger does not move the stick
  Up(1050, 150, 2);
  EXPECT_EQ(jumps, 1);
  EXPECT_EQ(Axes(), wk::Vec2(0.5f, 0));
  Up(240, 200, 1);
  EXPECT_EQ(Axes(), wk::Vec2(0, 0));
}

TEST_F(JoystickTest, StickAndKeyboardTogether) {
  Down(220, 200);
  Input::SetKeyState("A", true);
  Input::BeginFrame();
  EXPECT_EQ(Input::GetAxis("Horizontal"), -1);  // the keyboard is larger
  Input::SetKeyState("A", false);
  Input::BeginFrame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.25f);
  // The finger is still down here; deactivating the entity alone zeroes the axis, without waiting
  // for a frame.
  tw->Find("UI/Stick")->SetActive(false);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
}

}  // namespace
}  // namespace uitest
