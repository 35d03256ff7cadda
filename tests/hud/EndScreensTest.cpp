/*
 * Tests the win and death screens in a scene with a main controller and a player: counting up and
 * crediting the reward, doubling it by video, the rate-us prompt, and replay or revival after a
 * death. The fixture replaces the screens' static ad hooks with lambdas that count calls and keep
 * the video's completion callback, so a test decides when a video completes, if it does at all.
 * Showing a screen sets the game's time scale to 0, yet the win screen goes on counting, so tests
 * simply advance the clock. The central rule is that a showing credits its reward once, plus at
 * most one doubling, however it ends.
 */
#include "../core/CoreFixture.h"
#include "core/MainConroller.h"
#include "hud/DeadScreen.h"
#include "hud/PausePanel.h"
#include "hud/WinScreen.h"
#include "platform/ads/RateUs.h"
#include "platform/core/Time.h"
#include "player/PlayerController.h"

namespace {

// A win screen as the game's template holds it, under a main controller (which it pauses) and a
// player (whose death opens the death screen).
constexpr const char* kScene = R"({"entities":[
  {"name":"Main","components":[{"type":"MainConroller","player":"Player","gold":"HUD/Gold",
     "win_screen":"HUD/Win","dead_screen":"HUD/Dead"}]},
  {"name":"Player","components":[{"type":"PlayerController"}]},
  {"name":"HUD","children":[
    {"name":"Gold","components":[{"type":"Text"}]},
    {"name":"Win","active":false,"components":[
       {"type":"Animator","controller":"animation/win_screen"},
       {"type":"WinScreen","money":"HUD/Win/Money","mainGold":"HUD/Win/MainGold","anim":"HUD/Win",
        "NextLevel":"HUD/Win/Next","DoubleReward":"HUD/Win/Double","money_anim_time":1,
        "panel":"HUD/Win/Box"}],
     "children":[{"name":"Money","components":[{"type":"Text"}]},
                 {"name":"MainGold","components":[{"type":"Text"}]},
                 {"name":"Box"},
                 {"name":"Next","components":[{"type":"Button"}]},
                 {"name":"Double","components":[{"type":"Button"}]}]},
    {"name":"Dead","active":false,"components":[{"type":"DeadScreen","replatButton":"HUD/Dead/Replay"}],
     "children":[{"name":"Replay","components":[{"type":"Button","on_click":[
        {"target":"Main","method":"MainConroller.Restart","arg":""}]}]}]}]}]})";

// The ads manager as the screens see it: the last rewarded video's completion, and the
// interstitials asked for.
std::function<void()> g_completed;
// These live outside the fixture because the hook lambdas capture nothing; SetUp resets them since
// they outlast a single test.
int g_rewarded = 0;
int g_interstitials = 0;

class EndScreensTest : public CoreTest {
 protected:
  // Points into the loaded world, so it must not be used once a test has destroyed the screen's
  // entity.
  WinScreen* win = nullptr;
  void SetUp() override {
    CoreTest::SetUp();
    g_completed = {};
    g_rewarded = g_interstitials = 0;
    WinScreen::ShowRewarded = [](std::function<void()> done) {
      ++g_rewarded;
      // Keeps the callback without running it. A later request overwrites it, so a test that needs
      // an older one copies it first.
      g_completed = std::move(done);
    };
    DeadScreen::ShowInterstitial = [] { ++g_interstitials; };
    // Below mission 5, so the rate-us dialog stays out of tests that do not raise the level.
    StaticData::MissionLevel = 3;
    tw->Load(kScene, "game");
    win = tw->Find("HUD/Win")->GetComponent<WinScreen>();
    tw->Frames(1);
  }
  void TearDown() override {
    // The hooks are static and would otherwise still be set when the next test starts.
    WinScreen::ShowRewarded = nullptr;
    DeadScreen::ShowInterstitial = nullptr;
    CoreTest::TearDown();
  }
  const std::string& Money() { return win->money->text; }
  wk::Entity* DoubleButton() { return &win->DoubleReward->entity(); }
};

// The count starts at 0.9 s and lasts 1 s. At 0.85 s the text is still 0, at 1.40 s about half of
// 120 is shown, hence the wide range of 30 to 90, and at 2.40 s the count is over and gold is 40 +
// 120 = 160.
TEST_F(EndScreensTest, CountUpRunsOnRealTimeWhilePausedAndCreditsTheRewardOnce) {
  StaticData::GoldCurrent = 40;
  win->Show(120);
  EXPECT_EQ(wk::Time::Scale(), 0.0f) << "the screen pauses the game";
  EXPECT_TRUE(win->entity().active_self());
  EXPECT_EQ(OpenScreens::Current(), "Win");
  // The entrance plays 0.9 s before its event starts the count-up, on real time.
  tw->Advance(0.85);
  EXPECT_EQ(Money(), "0");
  tw->Advance(0.55);
  const int mid = std::stoi(Money());
  EXPECT_GT(mid, 30);
  EXPECT_LT(mid, 90);
  EXPECT_EQ(StaticData::GoldCurrent, 40) << "nothing is credited before the count ends";
  tw->Advance(1.0);
  EXPECT_EQ(Money(), "120");
  EXPECT_EQ(StaticData::GoldCurrent, 160);
  EXPECT_EQ(tw->store().GetInt("GoldCurrent"), 160);
  EXPECT_EQ(win->mainGold->text, "160");
  EXPECT_EQ(tw->Find("HUD/Gold")->GetComponent<wk::Text>()->text, "160");
  // More time after the end must not credit the reward again.
  tw->Advance(3.0);
  EXPECT_EQ(StaticData::GoldCurrent, 160);
}

// The share is reward x t / duration, cut towards zero: 0.999 of 120 is 119.88 and shows 119, and
// 0.3 of 7 is 2.1 and shows 2. A duration of zero or less shows the full reward at once, which
// avoids the division. Half of -10 shows -5.
TEST_F(EndScreensTest, CountUpShowsTheTruncatedShareOfTheReward) {
  struct Case {
    float t, duration;
    int reward, shown;
  };
  for (Case c : {Case{0, 1, 120, 0}, Case{0.5f, 1, 120, 60}, Case{0.999f, 1, 120, 119},
                 Case{0.3f, 1, 7, 2}, Case{1, 1, 120, 120}, Case{0, 0, 50, 50}, Case{0, -1, 50, 50},
                 Case{0.5f, 2, 1'000'000'000, 250'000'000}, Case{0.5f, 1, -10, -5}})
    EXPECT_EQ(WinScreen::CountedUp(c.t, c.duration, c.reward), c.shown) << c.t << " " << c.reward;
}

TEST_F(EndScreensTest, ZeroRewardAndZeroDurationStillCreditAndSave) {
  for (float duration : {1.0f, 0.0f}) {
    StaticData::GoldCurrent = 5;
    // With the key gone, finding it again later proves that a save took place, even where the
    // amount did not change.
    tw->store().DeleteKey("GoldCurrent");
    win->money_anim_time = duration;
    // The one-second count runs with a reward of 0 and the zero-length one with 30, so gold ends
    // at 5 and at 35.
    win->Show(duration == 0 ? 30 : 0);
    win->AE_ShowMoney();
    tw->Frames(duration == 0 ? 1 : 130);  // the entrance's own event restarts it
    EXPECT_EQ(StaticData::GoldCurrent, duration == 0 ? 35 : 5) << duration;
    EXPECT_TRUE(tw->store().HasKey("GoldCurrent")) << "saved even for nothing";
    // Comes after the checks because Close credits an unfinished reward itself and would hide a
    // count that had not done so.
    win->Close();
  }
}

TEST_F(EndScreensTest, NextLevelShowsBelowTheLastMissionOnly) {
  for (int level : {29, 30}) {
    StaticData::MissionLevel = level;
    // Level 29 still has a mission after it and shows the button; 30 hides it.
    win->Show(10);
    EXPECT_EQ(win->NextLevel->active_self(), level < 30) << level;
  }
}

TEST_F(EndScreensTest, RateUsAsksOnOddWinsFromMissionFive) {
  for (int level = 1; level <= 12; ++level) {
    wk::RateUsDialog& rate = wk::RateUsDialog::Instance();
    // The dialog is a single shared instance that would stay visible from the previous win and
    // spoil the next check.
    if (rate.Visible()) rate.NotNow();
    StaticData::MissionLevel = level;
    win->Show(10);
    // Within 1 to 12 this holds for 5, 7, 9 and 11.
    EXPECT_EQ(rate.Visible(), level >= 5 && level % 2 == 1) << level;
  }
  wk::RateUsDialog::Instance().NotNow();
}

TEST_F(EndScreensTest, DoublingCreditsTheRewardOnceMoreAndHidesItsButton) {
  StaticData::GoldCurrent = 0;
  win->Show(50);
  EXPECT_TRUE(DoubleButton()->active_self());
  tw->Advance(1.2);  // the count-up is under way
  // Pays the extra 50 immediately, while the count still owes the basic 50. That is why the text
  // says 100 but gold is 50 here, and 100 once the count has ended.
  win->DoubleReaward();
  EXPECT_EQ(Money(), "100");
  EXPECT_EQ(StaticData::GoldCurrent, 50);
  EXPECT_EQ(tw->store().GetInt("GoldCurrent"), 50);
  EXPECT_FALSE(DoubleButton()->active_self());
  win->DoubleReaward();  // the network reporting the same reward twice
  tw->Advance(2.0);
  EXPECT_EQ(Money(), "50") << "the count-up's last step shows the reward";
  EXPECT_EQ(StaticData::GoldCurrent, 100) << "at most twice the reward per showing";
  // A second showing has its own reward and its own doubling.
  win->Show(20);
  EXPECT_EQ(win->reward, 20);
  EXPECT_TRUE(DoubleButton()->active_self());
  // Adds 20 to the 100 from the first showing; the second count has not paid yet.
  win->DoubleReaward();
  EXPECT_EQ(StaticData::GoldCurrent, 120);
}

TEST_F(EndScreensTest, OnlyACompletedVideoDoublesTheShowingItWasAskedFor) {
  StaticData::GoldCurrent = 0;
  win->Show(40);
  tw->Frames(1);
  // The click requests a video, and the stub leaves it unfinished, so the 40 credited below come
  // from the count alone.
  ASSERT_TRUE(win->DoubleReward->Click());
  EXPECT_EQ(g_rewarded, 1);
  tw->Advance(3.0);
  EXPECT_EQ(StaticData::GoldCurrent, 40) << "a video closed early or failed pays nothing";
  EXPECT_TRUE(DoubleButton()->active_self()) << "and the offer stays";
  // Completing the video later still pays, because the same showing is open: 40 + 40 = 80.
  g_completed();
  EXPECT_EQ(StaticData::GoldCurrent, 80);
  EXPECT_FALSE(DoubleButton()->active_self());
  // A video that completes after the screen was shown again doubles neither showing.
  win->Show(10);
  tw->Frames(1);
  ASSERT_TRUE(win->DoubleReward->Click());
  // A copy is needed because the click further down replaces g_completed.
  std::function<void()> late = g_completed;
  // Showing again settles the unfinished 10 first. The late callback belongs to that earlier
  // showing and adds nothing, so the total is 80 + 10 + 25 = 115.
  win->Show(25);
  late();
  tw->Advance(3.0);
  EXPECT_EQ(StaticData::GoldCurrent, 80 + 10 + 25);
  // Nor one that completes once the screen is gone.
  ASSERT_TRUE(win->DoubleReward->Click());
  late = g_completed;
  // The callback can outlive the screen it was made for, and calling it then must neither pay nor
  // touch the destroyed component. The frame lets the destruction take effect.
  tw->world().Destroy(&win->entity());
  tw->Frames(1);
  late();
  EXPECT_EQ(StaticData::GoldCurrent, 80 + 10 + 25);
}

TEST_F(EndScreensTest, LeavingBeforeTheCountEndsKeepsTheReward) {
  StaticData::GoldCurrent = 0;
  win->Show(70);
  tw->Advance(0.3);
  // Closing at 0.3 s, before the count has even begun, credits and saves the whole 70.
  win->Close();  // the next-level button is up from the start
  EXPECT_EQ(StaticData::GoldCurrent, 70);
  EXPECT_EQ(tw->store().GetInt("GoldCurrent"), 70);
  EXPECT_EQ(OpenScreens::Current(), "");
  win->Show(10);
  // The second call credits the open 10 before it starts its own 20, giving 70 + 10 + 20 = 100.
  win->Show(20);  // shown again before the first count ended
  tw->Advance(3.0);
  EXPECT_EQ(StaticData::GoldCurrent, 100);
}

TEST_F(EndScreensTest, DeathOpensTheDeathScreenAndItsReplayRestartsTheMission) {
  PlayerController* player = PlayerController::Instance();
  ASSERT_NE(player, nullptr);
  // The screen opens through the player's own death, so this also covers the link from player to
  // controller to screen.
  player->Death();
  wk::Entity* dead = tw->Find("HUD/Dead");
  EXPECT_TRUE(dead->active_self());
  EXPECT_EQ(wk::Time::Scale(), 0.0f);
  EXPECT_EQ(OpenScreens::Current(), "Dead");
  // The pause panel does not open over it.
  EXPECT_TRUE(OpenScreens::EndScreenUp());
  auto* replay = tw->Find("HUD/Dead/Replay")->GetComponent<wk::Button>();
  EXPECT_EQ(g_interstitials, 0);
  // One click sets off two things: the Restart call listed in the scene, which leaves a load
  // pending and time running, and the screen's own listener, which asks for the interstitial.
  EXPECT_TRUE(replay->Click());
  EXPECT_EQ(g_interstitials, 1);
  EXPECT_TRUE(tw->world().scene_load_pending());
  EXPECT_EQ(wk::Time::Scale(), 1.0f);
  // Shown again, the replay button carries one code listener, not two.
  dead->SetActive(false);
  // Reactivating the screen must not add its listener again, or one click would ask for two
  // interstitials.
  dead->SetActive(true);
  EXPECT_EQ(replay->onClick.Count(), 1);
}

TEST_F(EndScreensTest, GiveRewardRevivesThePlayer) {
  PlayerController* player = PlayerController::Instance();
  player->Init();
  // Health is set to 0 first so that the return to the maximum is visible.
  player->Stats()->Item(StatType::health, 0);
  player->Death();
  // Called directly, without a video: it hides the screen, refills health and lets game time run
  // again.
  tw->Find("HUD/Dead")->GetComponent<DeadScreen>()->GiveReward();
  EXPECT_FALSE(tw->Find("HUD/Dead")->active_self());
  EXPECT_EQ(player->Stats()->Item(StatType::health),
            player->Stats()->GetMaxValue(StatType::health));
  EXPECT_EQ(wk::Time::Scale(), 1.0f);
}

}  // namespace
