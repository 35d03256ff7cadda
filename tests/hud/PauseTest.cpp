/*
 * Plays through the shipped game scene as a user would, pressing buttons and keys, to check the
 * pause menu, the end screens and the developer panel. Each test prepares the stored settings
 * first and then calls LoadGame(), because the scene takes settings such as the build type and the
 * sound switch from the store as it loads. Results are read from the panels, the open-screen
 * record, the time scale and the store. Advertisements come from a scripted network whose events
 * the tests raise by hand.
 */
#include "../core/CoreFixture.h"
#include "core/MainConroller.h"
#include "hud/DebugPanel.h"
#include "hud/PausePanel.h"
#include "hud/WinScreen.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/ScriptedAdSdk.h"
#include "platform/app/Report.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"
#include "player/PlayerController.h"

namespace {

// The game scene's own HUD, with its pause menu, screens and developer panel, in a release build
// whose ad network shows nothing unless asked to.
class PauseTest : public CoreTest {
 protected:
  PausePanel* pause = nullptr;
  // Not owned: the installed SDK belongs to wk::AdSdk, and this pointer is good until TearDown()
  // replaces it.
  wk::ScriptedAdSdk* sdk = nullptr;
  void SetUp() override {
    CoreTest::SetUp();
    auto owned = std::make_unique<wk::ScriptedAdSdk>();
    // Taken before the move, which leaves owned empty.
    sdk = owned.get();
    wk::AdSdk::Install(std::move(owned));
    tw->store().SetInt("app.development_build", 0);
  }
  // Kept out of SetUp() so that a test can change the store beforehand, and may be called again to
  // start a fresh scene. The time scale is reset because it is static and may still be 0 from a
  // paused scene.
  void LoadGame() {
    StaticData::MissionLevel = 3;
    wk::Time::SetScale(1);
    tw->Load(ReadContent("scenes/game.json"), "game");
    pause = tw->Find("HUD/PauseMenu")->GetComponent<PausePanel>();
    ASSERT_NE(pause, nullptr);
    tw->Frames(2);
  }
  // The SDK and the listener volume are static and outlive this test's world, so both are put back
  // for the next test.
  void TearDown() override {
    CoreTest::TearDown();
    wk::AdSdk::Install(nullptr);
    wk::AudioListener::set_volume(1);
  }
  // Looked up on each call, since loading a scene replaces the entity.
  wk::Entity* Panel() { return tw->Find("HUD/PauseMenu/PausePanel"); }
  // A press as the player makes it: queued, dispatched at the next frame's start.
  void Press(const std::string& path) {
    // The callback holds this local by reference, so the frame that dispatches the click has to
    // run before Press() returns. A click that does not land leaves it false and fails the test
    // with the path.
    bool clicked = false;
    wk::UiService::Get()->QueueClick(path, [&clicked](bool c) { clicked = c; });
    tw->Frames(1);
    EXPECT_TRUE(clicked) << path;
  }
  // One frame held and one released, so a second call with the same key counts as a new press.
  void Key(const char* name) {
    wk::Input::SetKeyState(name, true);
    tw->Frames(1);
    wk::Input::SetKeyState(name, false);
    tw->Frames(1);
  }
};

// Walks the menu through both ways in, its nested panels and both ways out, checking that time
// stops while it is open.
TEST_F(PauseTest, EscapeAndTheMenuButtonOpenThePanelAndResumeClosesIt) {
  LoadGame();
  Key("Escape");
  EXPECT_TRUE(Panel()->active_self());
  EXPECT_EQ(wk::Time::Scale(), 0.0f);
  EXPECT_EQ(OpenScreens::Current(), "PausePanel");
  Key("Escape");  // the resume button holds Escape while the panel is up
  EXPECT_FALSE(Panel()->active_self());
  EXPECT_EQ(wk::Time::Scale(), 1.0f);
  EXPECT_EQ(OpenScreens::Current(), "");

  Press("HUD/MenuButton");
  EXPECT_TRUE(Panel()->active_self());
  Press("HUD/PauseMenu/PausePanel/Box/Buttons/Upgrades");
  EXPECT_TRUE(tw->Find("HUD/PauseMenu/UpgradePanel")->active_self());
  EXPECT_EQ(OpenScreens::Current(), "UpgradePanel");
  EXPECT_EQ(tw->Find("HUD/PauseMenu/UpgradePanel/Box/Upgrade/GoldRow/Gold")
                ->GetComponent<wk::Text>()
                ->text,
            std::to_string(StaticData::GoldCurrent));
  // Escape closes one level at a time: the upgrades go, the pause panel below them stays.
  Key("Escape");  // back from the upgrades to the pause panel
  EXPECT_FALSE(tw->Find("HUD/PauseMenu/UpgradePanel")->active_self());
  EXPECT_TRUE(Panel()->active_self());
  // The achievements open over the pause panel and close with it.
  Press("HUD/PauseMenu/PausePanel/Box/Buttons/Achievements");
  // This panel lives under the Game entity, outside the HUD, yet Resume below has to close it
  // along with the pause panel.
  wk::Entity* achievements = tw->Find("Game/Achievements/Canvas/Panel");
  ASSERT_NE(achievements, nullptr);
  EXPECT_TRUE(achievements->active_self());
  EXPECT_EQ(OpenScreens::Current(), "AchievementPanel");
  EXPECT_EQ(wk::Time::Scale(), 0.0f);
  Press("HUD/PauseMenu/PausePanel/Box/Buttons/Resume");
  EXPECT_EQ(wk::Time::Scale(), 1.0f);
  EXPECT_FALSE(achievements->active_self());
}

TEST_F(PauseTest, RestartAndMenuLeaveThroughTheMainController) {
  for (const char* button : {"Restart", "ToMenu"}) {
    // Each button leaves the scene, so the second pass needs a newly loaded one.
    LoadGame();
    Press("HUD/MenuButton");
    Press(std::string("HUD/PauseMenu/PausePanel/Box/Buttons/") + button);
    const bool menu = std::string(button) == "ToMenu";
    EXPECT_EQ(tw->world().active_scene().name(), menu ? "menu" : "game");
    if (!menu) {
      // After a restart the scene has the same name, so only the closed panel shows that it was
      // really loaded anew.
      EXPECT_FALSE(tw->Find("HUD/PauseMenu/PausePanel")->active_self()) << "a new scene";
    }
    // A scale left at 0 by the pause would freeze the next scene.
    EXPECT_EQ(wk::Time::Scale(), 1.0f) << button;
  }
}

// Once the player is dead Escape must not open the pause panel, and the report has to name the
// same screen as the open-screen record.
TEST_F(PauseTest, ThePanelNeverOpensOverAnEndScreen) {
  LoadGame();
  PlayerController::Instance()->Death();
  tw->Frames(1);
  Key("Escape");
  EXPECT_FALSE(Panel()->active_self());
  EXPECT_EQ(OpenScreens::Current(), "DeadScreen");
  nlohmann::json report = wk::Report::Build();
  EXPECT_EQ(report["screen"], "DeadScreen");
}

TEST_F(PauseTest, SoundSwitchIsStoredAndOutlastsAnAdvertisement) {
  LoadGame();
  Press("HUD/MenuButton");
  auto* label =
      tw->Find("HUD/PauseMenu/PausePanel/Box/Buttons/Sound/Label")->GetComponent<wk::Text>();
  EXPECT_EQ(label->text, "Sound: On");
  Press("HUD/PauseMenu/PausePanel/Box/Buttons/Sound");
  EXPECT_EQ(label->text, "Sound: Off");
  // The fallback is the opposite of the expected value, so a missing entry cannot pass as a stored
  // 0. The check after switching on again uses 0 in the same way.
  EXPECT_EQ(tw->store().GetInt("Sound", 1), 0);
  EXPECT_FLOAT_EQ(wk::AudioListener::volume(), 0.0f);
  // The volume is raised behind the switch's back; one frame later the stored choice must be in
  // force again.
  wk::AudioListener::set_volume(1);  // an advertisement closing
  tw->Frames(1);
  EXPECT_FLOAT_EQ(wk::AudioListener::volume(), 0.0f);
  // The next scene starts silent too.
  wk::AudioListener::set_volume(1);
  // The volume was set to 1 just before, so the silence after loading can only come from the
  // stored switch.
  LoadGame();
  EXPECT_FLOAT_EQ(wk::AudioListener::volume(), 0.0f);
  Press("HUD/MenuButton");
  Press("HUD/PauseMenu/PausePanel/Box/Buttons/Sound");
  EXPECT_EQ(tw->store().GetInt("Sound", 0), 1);
  EXPECT_FLOAT_EQ(wk::AudioListener::volume(), 1.0f);
}

// Goes through three outcomes of the rewarded video in one scene: closed early, failed and played
// out. Only the last one pays.
TEST_F(PauseTest, WinScreenDoublesOnlyAfterAVideoThatPlayedOut) {
  LoadGame();
  // The network reports itself ready before the first video is asked for.
  sdk->RaiseSdkInitialized();
  // Starting from zero makes the totals exact: 50 after the win, 100 after the doubling.
  StaticData::GoldCurrent = 0;
  auto* win = tw->Find("Screens/WinScreen")->GetComponent<WinScreen>();
  win->Show(50);
  tw->Advance(2.5);
  EXPECT_EQ(StaticData::GoldCurrent, 50);
  const std::string unit = "wildkin-rewarded";
  // Closed before it played out: nothing more, and the offer stays.
  Press("Screens/WinScreen/Box/DoubleReward");
  EXPECT_TRUE(sdk->Called("ShowRewarded " + unit));
  // Displayed and hidden without a reward event in between is how an early close looks to the
  // game.
  sdk->RaiseRewardedDisplayed(unit);
  sdk->RaiseRewardedHidden(unit);
  tw->Frames(2);
  EXPECT_EQ(StaticData::GoldCurrent, 50);
  EXPECT_TRUE(tw->Find("Screens/WinScreen/Box/DoubleReward")->active_self());
  // Failed to display: nothing either.
  Press("Screens/WinScreen/Box/DoubleReward");
  sdk->RaiseRewardedDisplayFailed(unit);
  tw->Frames(2);
  EXPECT_EQ(StaticData::GoldCurrent, 50);
  // Played out: the reward once more, and the offer goes.
  Press("Screens/WinScreen/Box/DoubleReward");
  // The same events with the reward between them: 50 + 50 = 100, in the balance and on the
  // screen's label.
  sdk->RaiseRewardedDisplayed(unit);
  sdk->RaiseRewardedReceivedReward(unit);
  sdk->RaiseRewardedHidden(unit);
  tw->Frames(2);
  EXPECT_EQ(StaticData::GoldCurrent, 100);
  EXPECT_EQ(win->money->text, "100");
  EXPECT_FALSE(tw->Find("Screens/WinScreen/Box/DoubleReward")->active_self());
}

TEST_F(PauseTest, DeveloperPanelOnlyInDevelopmentBuilds) {
  for (int dev : {0, 1}) {
    // Set before loading, because the panel is shown or hidden as the scene starts.
    tw->store().SetInt("app.development_build", dev);
    LoadGame();
    EXPECT_EQ(tw->Find("HUD/DebugMenu")->active_self(), dev == 1) << dev;
  }
}

TEST_F(PauseTest, DeveloperAids) {
  tw->store().SetInt("app.development_build", 1);
  // Stands for a setting that is not progress, to be found untouched after the reset.
  tw->store().SetString("ads.sdk_key", "kept");
  LoadGame();
  Press("AdsManager/AdCanvas/CloseButton");  // the development build's stand-in advertisement
  auto* dev = tw->Find("HUD/DebugMenu")->GetComponent<DebugPanel>();
  StaticData::GoldCurrent = 10;
  Press("HUD/DebugMenu/Toggle");
  EXPECT_EQ(OpenScreens::Current(), "DebugPanel");
  Press("HUD/DebugMenu/DebugPanel/Gold");
  // 10 + 1000. The gain has to reach the balance in memory, the store and the top bar alike.
  EXPECT_EQ(StaticData::GoldCurrent, 1010);
  EXPECT_EQ(tw->store().GetInt("GoldCurrent"), 1010);
  EXPECT_EQ(tw->Find("HUD/TopBar/Gold")->GetComponent<wk::Text>()->text, "1010");
  // The starting level is not fixed here, so the gain is checked relative to it.
  const int level = StaticData::PlayerLevel;
  Press("HUD/DebugMenu/DebugPanel/LevelUp");
  EXPECT_EQ(StaticData::PlayerLevel, level + 1);
  EXPECT_EQ(tw->store().GetInt("PlayerLevel"), level + 1);
  PlayerStats* stats = PlayerController::Instance()->Stats();
  // Lowers hunger first, so that the refill has something to restore.
  stats->Item(StatType::hunger, 3);
  dev->RefillStats();
  EXPECT_EQ(stats->Item(StatType::hunger), stats->GetMaxValue(StatType::hunger));
  dev->ShowWin();
  EXPECT_TRUE(tw->Find("Screens/WinScreen")->active_self());
  EXPECT_EQ(OpenScreens::Current(), "WinScreen");
  // A fresh game: progress gone, the build's own settings kept, back to the menu.
  StaticData::HigestLevel = 7;
  // Writes the raised level to the store, so the 1 read back later must have been put there by the
  // reset.
  StaticData::Save();
  dev->ResetProgress();
  EXPECT_EQ(StaticData::GoldCurrent, 0);
  EXPECT_EQ(StaticData::PlayerLevel, 1);
  EXPECT_EQ(tw->store().GetInt("HigestLevel"), 1);
  EXPECT_EQ(tw->store().GetString("ads.sdk_key"), "kept");
  EXPECT_EQ(tw->store().GetInt("app.development_build"), 1);
  // The load is only requested at this point and no frame has run since, so the test checks for
  // the pending load, not for the menu scene.
  EXPECT_TRUE(tw->world().scene_load_pending());
}

}  // namespace
