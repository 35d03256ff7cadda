/*
 * Tests the main controller in a small JSON scene: what kills and grabs pay, levelling up,
 * winning, interstitial requests and pausing. Tests load the scene through Load, call the
 * controller directly, and compare the StaticData globals, the saved store, the HUD texts and the
 * request counter. The tests that depend on time move the clock with Frames and Advance. The first
 * frame brings an interstitial request of its own, so a test that counts requests has to know
 * whether a frame has run.
 */
#include "../core/CoreFixture.h"
#include "core/IAnimal.h"
#include "core/MainConroller.h"
#include "hud/InGamePopup.h"
#include "hud/PopupInfo.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "player/PlayerController.h"

namespace {

// Stands in for an animal: its reward, and whether the player grabbed it before.
struct StandInAnimal : wk::Component, IAnimal {
  // Plain fields behind the getters, so a test can change the answers after the animal exists.
  int reward = 10;
  bool isGrap = false;
  int Reward() const override { return reward; }
  bool IsGrap() const override { return isGrap; }
  int MaxHp() const override { return 0; }
  bool SetFirstFoodValue(StatType, int) override { return false; }
};

// Components refer to other entities by path, such as HUD/Popup. Several values here return in the
// expectations: the player stands at x = 1, the camera lists cull distances for just two layers,
// and the popup template has a TTL of 2.
constexpr const char* kScene = R"({"entities":[
  {"name":"Main","components":[{"type":"MainConroller","pull":"Pool","popup":"HUD/Popup",
     "gold":"HUD/Gold","next":"HUD/Next","player":"Player"}]},
  {"name":"Player","position":[1,0,0],"components":[{"type":"PlayerController",
     "camera":"Player/Camera","UiLevelText":"HUD/Level"}],
   "children":[{"name":"Camera","components":[{"type":"Camera","layer_cull_distances":[5,5]}]}]},
  {"name":"Pool","components":[{"type":"MonoPull"}],"children":[
    {"name":"Popup","children":[{"name":"PopupTemplate","active":false,"components":[
      {"type":"TextMesh"},{"type":"InGamePopup","text":"Pool/Popup/PopupTemplate","TTL":2}]}]}]},
  {"name":"HUD","children":[
    {"name":"Popup","active":false,"components":[{"type":"PopupInfo","label":"HUD/Popup/Label"}],
     "children":[{"name":"Label","components":[{"type":"Text"}]}]},
    {"name":"Gold","components":[{"type":"Text"}]},
    {"name":"Level","components":[{"type":"Text"}]},
    {"name":"Next","components":[{"type":"Button"}]}]}]})";

class MainConrollerTest : public CoreTest {
 protected:
  // Counts OnGain notifications since SetUp or since a test last set it to 0.
  int gains = 0;
  wk::Connections subs;

  void SetUp() override {
    CoreTest::SetUp();
    wk::TypeRegistry::Get().Add<StandInAnimal>("StandInAnimal");
    // The lambda captures this, so the connection is kept in a member that goes away together with
    // the counter.
    StaticData::OnGain.Subscribe(subs, [this] { ++gains; });
  }
  MainConroller* Load(int mission_level = 1) {
    // Set before the scene loads because the controller reads it while starting: the next button's
    // state is already right when Load returns.
    StaticData::MissionLevel = mission_level;
    tw->Load(kScene, "game");
    return MainConroller::Instance();
  }
  StandInAnimal* Animal(int reward) {
    auto* a = tw->Create("Animal")->AddComponent<StandInAnimal>();
    a->reward = reward;
    return a;
  }
  InGamePopup* ShownPopup() {
    // Returns the first popup found, or null without one. That is enough for the callers, which
    // look after a single paid reward.
    for (auto* p : tw->world().FindObjectsOfType<InGamePopup>()) return p;
    return nullptr;
  }
};

TEST_F(MainConrollerTest, CreationStartsTheStorePoolAndPlayerAndSetsUpTheScene) {
  // Memory says 0 and the store 42, so 42 in the gold text shows that the stored value was loaded.
  StaticData::GoldCurrent = 0;
  tw->store().SetInt("GoldCurrent", 42);
  tw->store().SetInt("TutorialCompleted", 1);
  MainConroller* m = Load();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(StaticData::loaded);
  EXPECT_EQ(MonoPull::Instance(), m->pull.Get());
  ASSERT_NE(m->player.Get(), nullptr);
  EXPECT_NE(m->player->Stats(), nullptr);  // the player was initialised
  EXPECT_EQ(m->player->Stats()->GetMaxValue(StatType::health),
            StaticData::GetStatValue(StatType::health));
  EXPECT_EQ(m->gold->text, "42");
  // Layer 16 of the player's camera is drawn to 20 units; the others keep theirs.
  const wk::Camera* cam = m->player->camera.Get();
  EXPECT_FLOAT_EQ(cam->CullDistance(16), 20.0f);
  EXPECT_FLOAT_EQ(cam->CullDistance(1), 5.0f);
  EXPECT_FALSE(tw->store().HasKey("TutorialCompleted"));
  EXPECT_TRUE(StaticData::TutorialCompleted);  // memory keeps it for the next Save
}

// Level 1 shares task 2 with level 2; the other levels tried here map to their own number.
TEST_F(MainConrollerTest, MissionLevelsToTasks) {
  EXPECT_EQ(MainConroller::TaskIdFor(0), 0);
  EXPECT_EQ(MainConroller::TaskIdFor(1), 2);
  EXPECT_EQ(MainConroller::TaskIdFor(2), 2);
  EXPECT_EQ(MainConroller::TaskIdFor(17), 17);
}

TEST_F(MainConrollerTest, NextIsLockedOnTheLastMissionOnly) {
  EXPECT_TRUE(Load(29)->next->interactable);
  EXPECT_FALSE(Load(30)->next->interactable);
}

TEST_F(MainConrollerTest, KillPaysRewardAsExpAndGoldWithAYellowPopupAhead) {
  MainConroller* m = Load();
  StaticData::ExpCurrent = 0;
  // Ten experience is too little for a level, so neither the gain event nor the level-up's ad
  // request may follow.
  m->RewardForKill(*Animal(10));
  EXPECT_EQ(StaticData::ExpCurrent, 10);
  EXPECT_EQ(StaticData::GoldCurrent, 10);
  EXPECT_EQ(tw->store().GetInt("GoldCurrent"), 10);  // AddGold saved
  EXPECT_EQ(m->gold->text, "10");
  InGamePopup* p = ShownPopup();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->text->text, "+10");
  EXPECT_NEAR(p->color.g, 235 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(p->special_ttl, 2.0f);
  // The player stands at (1, 0, 0), so the popup appears 4 units up and 8 along z from there.
  const wk::Vec3 at = p->transform().position();
  EXPECT_NEAR(at.x, 1, 1e-4);
  EXPECT_NEAR(at.y, 4, 1e-4);
  EXPECT_NEAR(at.z, 8, 1e-4);
  EXPECT_EQ(gains, 0);
  // No frame has run since Load, so the first frame's request is not in the count yet.
  EXPECT_EQ(m->interstitial_requests(), 0);
}

TEST_F(MainConrollerTest, FirstGrabPaysDoubleExpAndASecondGrabNothing) {
  MainConroller* m = Load();
  StandInAnimal* a = Animal(10);
  // The reward of 10 pays 2 x 10 = 20 experience, but gold just once.
  m->RewardForGrab(*a);
  EXPECT_EQ(StaticData::ExpCurrent, 20);
  EXPECT_EQ(StaticData::GoldCurrent, 10);
  EXPECT_EQ(ShownPopup()->text->text, "+10");
  a->isGrap = true;  // the player marks it after OnGrap
  // Taken after the first grab, so a popup added to the pool by the second one would show as a
  // difference.
  const int popups = int(m->pull->hash["Popup"].size());
  m->RewardForGrab(*a);
  EXPECT_EQ(StaticData::ExpCurrent, 20);
  EXPECT_EQ(StaticData::GoldCurrent, 10);
  EXPECT_EQ(int(m->pull->hash["Popup"].size()), popups);
}

TEST_F(MainConrollerTest, LevelUpRunsOncePerRewardAndAsksForAdsOnlyInFreePlay) {
  for (int mission : {5, 0}) {
    MainConroller* m = Load(mission);
    StaticData::PlayerLevel = 1;
    StaticData::ExpCurrent = 0;
    gains = 0;
    // The checks use the difference from this value, so requests made while loading do not matter.
    const int asked = m->interstitial_requests();
    // The level goes from 1 to 2 and no further, however much experience the reward brings.
    m->RewardForKill(*Animal(1000));  // would cover several levels
    EXPECT_EQ(StaticData::PlayerLevel, 2);
    EXPECT_EQ(gains, 1);  // AddExp's own Gain below level 6
    EXPECT_EQ(tw->Find("HUD/Level")->GetComponent<wk::Text>()->text, "2");  // the player's Gain
    EXPECT_EQ(m->interstitial_requests() - asked, mission == 0 ? 1 : 0) << mission;
    EXPECT_EQ(m->popup->label->text, "Level UP!");
    EXPECT_TRUE(m->popup->entity().active_self());
  }
}

TEST_F(MainConrollerTest, WinShowsOneAndAHalfGameSecondsLaterEvenAcrossAPause) {
  MainConroller* m = Load(4);
  StaticData::HigestLevel = 4;
  // Lets the first frame's request happen before the count is taken below.
  tw->Frames(1);
  // The highest level is raised and saved at once; the win itself waits.
  m->TaskCompleted();
  EXPECT_EQ(StaticData::HigestLevel, 5);
  EXPECT_EQ(tw->store().GetInt("HigestLevel"), 5);
  const int asked = m->interstitial_requests();
  tw->Advance(1.0);
  // The 5 seconds at scale 0 do not count. Game time reaches 1.0 + 0.4 = 1.4 s without a win, then
  // 1.6 s, past the 1.5 s delay.
  wk::Time::SetScale(0);
  tw->Advance(5.0);
  EXPECT_FALSE(tw->log().Contains("WIN"));
  wk::Time::SetScale(1);
  tw->Advance(0.4);
  EXPECT_FALSE(tw->log().Contains("WIN"));
  tw->Advance(0.2);
  EXPECT_EQ(tw->log().Count("WIN"), 1);
  EXPECT_EQ(m->interstitial_requests() - asked, 1);
}

TEST_F(MainConrollerTest, HighestLevelRisesOnlyFromTheHighestMission) {
  struct Case {
    int mission, highest, want;
  };
  // Mission 12 is below the highest level 15 and changes nothing, 15 equals it and unlocks 16, and
  // 30 is the last, so the value stays at 30.
  for (Case c : {Case{12, 15, 15}, Case{15, 15, 16}, Case{30, 30, 30}}) {
    MainConroller* m = Load(c.mission);
    StaticData::HigestLevel = c.highest;
    m->TaskCompleted();
    EXPECT_EQ(StaticData::HigestLevel, c.want) << c.mission;
  }
}

TEST_F(MainConrollerTest, FreePlayAsksForAnInterstitialEvery240GameSeconds) {
  for (int mission : {3, 0}) {
    MainConroller* m = Load(mission);
    tw->Frames(1);
    EXPECT_EQ(m->interstitial_requests(), 1);  // before the first frame
    // In free play the requests fall at 240 and 480 s, which with the first makes 3. The extra
    // second leaves room for rounding in the 0.1 s steps.
    tw->Advance(481.0, 0.1f);
    EXPECT_EQ(m->interstitial_requests(), mission == 0 ? 3 : 1) << mission;
  }
}

TEST_F(MainConrollerTest, PauseStopsGameTimeAndSceneChangesResumeIt) {
  MainConroller* m = Load(3);
  m->Pause();
  EXPECT_EQ(wk::Time::Scale(), 0.0f);
  // Raises the mission from 3 to 4 and restores the time scale, so the next scene does not start
  // frozen. The load is only pending when the call returns.
  m->NextLevel();
  EXPECT_EQ(wk::Time::Scale(), 1.0f);
  EXPECT_EQ(StaticData::MissionLevel, 4);
  EXPECT_TRUE(tw->world().scene_load_pending());
}

}  // namespace
