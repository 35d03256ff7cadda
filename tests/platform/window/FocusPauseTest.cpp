/*
 * Checks that losing window focus halts game time and sound, and that regaining it puts back what
 * was there before, including a slow-motion scale or a pause the game had set itself. The fixture
 * installs a silent audio backend it can question and counts the calls of on_pause. The time scale
 * and the backend are global, so they are reset around each test. A separate test covers
 * screenshot names and the search for a free one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/audio/AudioBackend.h"
#include "platform/core/Time.h"
#include "platform/window/FocusPause.h"
#include "platform/window/ScreenshotName.h"
#include "support/TestWorld.h"

namespace {

class FocusPauseTest : public testing::Test {
 protected:
  void SetUp() override {
    wk::Time::SetScale(1);
    auto audio = std::make_unique<wk::SilentAudio>();
    // Taken before the move gives the object away; not to be used once TearDown has replaced the
    // backend.
    silent = audio.get();
    wk::AudioBackend::Install(std::move(audio));
    focus.on_pause = [this] { ++commits; };
  }
  void TearDown() override {
    wk::Time::SetScale(1);
    wk::AudioBackend::Install(nullptr);
  }

  TestWorld tw;
  wk::FocusPause focus;
  wk::SilentAudio* silent = nullptr;
  int commits = 0;
};

TEST_F(FocusPauseTest, LosingFocusStopsGameTimeAndSoundAndCommitsOnce) {
  tw.Frames(3);
  const double before = wk::Time::Now();
  focus.FocusLost();
  // The scale is already 0 here. Saving it again would make FocusGained restore 0 instead of 1.
  focus.FocusLost();  // window managers repeat themselves
  EXPECT_TRUE(focus.paused());
  EXPECT_EQ(wk::Time::Scale(), 0.0f);
  EXPECT_TRUE(silent->Paused());
  EXPECT_EQ(commits, 1);
  tw.Frames(30);
  EXPECT_DOUBLE_EQ(wk::Time::Now(), before);

  focus.FocusGained();
  EXPECT_FALSE(focus.paused());
  EXPECT_EQ(wk::Time::Scale(), 1.0f);
  EXPECT_FALSE(silent->Paused());
  tw.Frames(6);
  EXPECT_GT(wk::Time::Now(), before);
}

TEST_F(FocusPauseTest, RestoresASlowMotionScale) {
  wk::Time::SetScale(0.5f);
  focus.FocusLost();
  focus.FocusGained();
  EXPECT_EQ(wk::Time::Scale(), 0.5f);
}

TEST_F(FocusPauseTest, KeepsTheGamesOwnPause) {
  wk::Time::SetScale(0);  // the game's pause menu is open
  silent->PauseAll(true);
  focus.FocusLost();
  focus.FocusGained();
  EXPECT_EQ(wk::Time::Scale(), 0.0f);
  EXPECT_TRUE(silent->Paused());
}

TEST_F(FocusPauseTest, KeepsAScaleTheGameSetWhileAway) {
  focus.FocusLost();
  wk::Time::SetScale(0.25f);  // an unscaled routine changed it meanwhile
  focus.FocusGained();
  // The scale was no longer the pause's 0 when focus came back, so the remembered 1 must not
  // overwrite it.
  EXPECT_EQ(wk::Time::Scale(), 0.25f);
}

TEST_F(FocusPauseTest, GainingFocusWithoutALossChangesNothing) {
  wk::Time::SetScale(0.75f);
  focus.FocusGained();
  EXPECT_EQ(wk::Time::Scale(), 0.75f);
  EXPECT_EQ(commits, 0);
}

TEST(ScreenshotName, IsDateAndTimeThenACopyNumber) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so month 2 is March.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  EXPECT_EQ(wk::ScreenshotFileName(t), "wildkin_2024-03-07_09-05-03.png");
  EXPECT_EQ(wk::ScreenshotFileName(t, 3), "wildkin_2024-03-07_09-05-03_3.png");

  std::set<std::string> taken = {"/data/wildkin_2024-03-07_09-05-03.png",
                                 "/data/wildkin_2024-03-07_09-05-03_2.png"};
  auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
  // The plain name and copy 2 are taken, so the search arrives at 3; there is no copy 1.
  EXPECT_EQ(wk::NextScreenshotPath("/data", t, exists), "/data/wildkin_2024-03-07_09-05-03_3.png");
  EXPECT_EQ(wk::NextScreenshotPath("/data/", t, [](const std::string&) { return false; }),
            "/data/wildkin_2024-03-07_09-05-03.png");
  // With every name taken the search gives up and returns an empty path.
  EXPECT_EQ(wk::NextScreenshotPath("/data", t, [](const std::string&) { return true; }), "");
}

}  // namespace
