// When UI events reach game code, and when the UI is laid out: at the frame's UI step only.
#include <gtest/gtest.h>

#include "UiFixture.h"

namespace {

using namespace uitest;

class FrameStep : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Load(CanvasScene(R"({"name":"A","components":[)" + At(0, 0, 100, 100) +
                     R"(,{"type":"Image"},{"type":"Button","shortcut":"J"}]})"));
    a = Get<wk::Button>("UI/A");
    a->AddListener([this] { ++clicks; });
  }
  // SDL convention, as the desktop client hands them over.
  wk::Vec2 Px(float x, float y) { return {x, 720 - y}; }
  wk::Button* a = nullptr;
  int clicks = 0;
};

TEST_F(FrameStep, QueuedPointerEventsRunAtTheNextFrameStartInTheirOrder) {
  ui().QueuePointerDown(Px(50, 50), 3);
  ui().QueuePointerUp(Px(50, 50), 3);
  EXPECT_FALSE(a->pressed);
  EXPECT_EQ(clicks, 0);  // nothing runs between frames
  tw->Frames(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(a->pressed);

  ui().QueuePointerDown(Px(50, 50), 3);
  tw->Frames(1);
  EXPECT_TRUE(a->pressed);
  ui().QueueCancelPointers();
  ui().QueuePointerUp(Px(50, 50), 3);  // already let go: no click
  tw->Frames(1);
  EXPECT_FALSE(a->pressed);
  EXPECT_EQ(clicks, 1);
}

TEST_F(FrameStep, QueuedClicksRunAtTheNextFrameStartAndReportWhetherTheyClicked) {
  std::vector<bool> heard;
  ui().QueueClick("UI/A", [&](bool clicked) { heard.push_back(clicked); });
  ui().QueueClick("UI/Nope", [&](bool clicked) { heard.push_back(clicked); });
  EXPECT_EQ(clicks, 0);
  tw->Frames(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(FrameStep, AClickQueuedByAHandlerWaitsForTheNextFrame) {
  a->AddListener([this] {
    if (clicks == 1) ui().QueueClick("UI/A");
  });
  ui().QueueClick("UI/A");
  tw->Frames(1);
  EXPECT_EQ(clicks, 1);
  tw->Frames(1);
  EXPECT_EQ(clicks, 2);
}

TEST_F(FrameStep, FramesNobodyDrawsOrAsksAboutAreNotLaidOut) {
  const int64_t before = ui().layout_count();
  tw->Frames(30);
  EXPECT_EQ(ui().layout_count(), before);
  // Whoever asks gets the current frame, laid out once.
  Get<wk::RectTransform>("UI/A")->anchored_position = {10, 20};
  EXPECT_EQ(RectOf("UI/A"), (wk::Rect{10, 20, 100, 100}));
  EXPECT_EQ(ui().Drawables().size(), 1u);
  EXPECT_EQ(ui().layout_count(), before + 1);
  // A shortcut needs this frame's buttons: a key going down lays out, a quiet frame does not.
  tw->Frames(1);
  wk::Input::SetKeyState("J", true);
  tw->Frames(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui().layout_count(), before + 2);
}

}  // namespace
