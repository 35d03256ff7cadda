#include <gtest/gtest.h>

#include <string>

#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "hud/Indicator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Shape.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneFile.h"
#include "player/Food.h"
#include "player/PlayerController.h"
#include "player/water_barrel.h"
#include "support/TestWorld.h"

namespace {

// The "game" scene as it ships, in free play at player level 1 (the animal at half size).
class GameScenePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    wk::Input::Reset();
    StaticData::MissionLevel = 0;
    const std::string text = ReadContent("scenes/game.json");
    ASSERT_FALSE(text.empty());
    tw.Load(text, "game");
    wk::Entity* e = tw.Find("World/Player");
    ASSERT_NE(e, nullptr);
    player = e->GetComponent<PlayerController>();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->Stats(), nullptr) << "the main controller did not run Init";
    tw.Advance(0.5);  // settle on the ground
  }
  void TearDown() override {
    wk::Input::Reset();
    wk::Time::SetScale(1);
    wildkin_testing::ResetStaticData();
  }
  int Cur(StatType s) { return player->Stats()->GetCurrentValue(s); }
  bool Shown(const char* path) { return tw.Find(path)->active_self(); }

  TestWorld tw;
  PlayerController* player = nullptr;
};

TEST_F(GameScenePlayerTest, IsWiredIntoTheScene) {
  EXPECT_EQ(MainConroller::Instance()->player.Get(), player);
  EXPECT_EQ(PlayerController::Instance(), player);
  ASSERT_NE(player->rb(), nullptr);
  EXPECT_NE(player->GetComponent<wk::CapsuleCollider>(), nullptr);
  ASSERT_NE(player->camera.Get(), nullptr);
  EXPECT_EQ(wk::Camera::Main(), player->camera.Get());
  EXPECT_TRUE(player->isGrounded);
  EXPECT_FLOAT_EQ(player->transform().local_scale().x, 0.5f);
  EXPECT_EQ(player->UiLevelText->text, "1");
  EXPECT_FLOAT_EQ(player->hp_indicator->Value(), 1.0f);
  EXPECT_FALSE(Shown("Screens/DeadScreen"));
  EXPECT_FALSE(Shown("HUD/EatButton"));
  EXPECT_NEAR(player->position().y, 0, 0.05f);
  EXPECT_EQ(tw.log().Errors(), 0);
}

// One player: the scene's is a copy of the player template, wired to the scene's HUD by
// overrides, and nothing else of it differs from the template.
TEST(GameScene, ThePlayerIsTheTemplatesCopyWiredToTheHud) {
  TestWorld tw;
  wk::SceneLoad load = wk::LoadSceneJson(ReadContent("scenes/game.json"), "game.json", "game");
  ASSERT_TRUE(load.ok()) << load.error();
  EXPECT_EQ((*load)->Find("World/Player")->source_template(), "player");
  const wk::Json scene = wk::SaveSceneJson(**load);
  wk::Json written;
  for (const wk::Json& e : scene["entities"])
    if (e["name"] == "World")
      for (const wk::Json& c : e["children"])
        if (c["name"] == "Player") written = c;
  ASSERT_TRUE(written.is_object()) << "no World/Player written";
  EXPECT_EQ(written["template"], "player");
  for (auto it = written.begin(); it != written.end(); ++it)
    EXPECT_TRUE(it.key() == "name" || it.key() == "template" || it.key() == "position" ||
                it.key() == "overrides")
        << it.key() << " differs from the template";
  for (auto it = written["overrides"].begin(); it != written["overrides"].end(); ++it) {
    EXPECT_EQ(it.key().rfind("PlayerController.", 0), 0u) << it.key();
    EXPECT_EQ(it.value().get<std::string>().rfind("HUD/", 0), 0u) << it.key();
  }
  EXPECT_EQ(written["overrides"]["PlayerController.hp_indicator"], "HUD/Hp");
}

TEST_F(GameScenePlayerTest, StickForwardFiveSecondsMovesBaseSpeedTimesFive) {
  const wk::Vec3 start = player->position();
  wk::Input::InjectAxis("Vertical", 1);
  tw.Advance(5.0);
  const wk::Vec3 moved = player->position() - start;
  EXPECT_NEAR(moved.z, 8 * 5, 0.2f);  // base_speed 8
  EXPECT_NEAR(moved.x, 0, 0.05f);
  EXPECT_NEAR(moved.y, 0, 0.1f);  // the start is flat
}

TEST_F(GameScenePlayerTest, StandingStillDrainsWhileRegenerationKeepsHealthFull) {
  // Game time: free play shows an interstitial at 240 s, and game time stands still under it.
  while (wk::Time::Now() < 300.0 - 1e-6) tw.Frames(1);
  // The game's player: hunger 200 drains 1 every 2 s, energy 200 1 every 2.5 s, health 80 stays.
  EXPECT_NEAR(Cur(StatType::hunger), 50, 1);
  EXPECT_NEAR(Cur(StatType::energy), 80, 1);
  EXPECT_EQ(Cur(StatType::health), 80);
  EXPECT_FLOAT_EQ(player->hunger_indicator->Value(), Cur(StatType::hunger) / 200.0f);
  EXPECT_FALSE(Shown("Screens/DeadScreen"));
}

TEST_F(GameScenePlayerTest, StepSoundAndAnimatorFollowTheStick) {
  wk::AudioSource* step = player->step_snd.Get();
  wk::Animator* anim = player->anim.Get();
  ASSERT_TRUE(step && anim);
  struct {
    wk::Vec2 stick;
    bool muted;
    float pitch, speed;
  } cases[] = {{{0, 0.5f}, false, 0.75f, 0.6f},
               {{0, -1}, false, 0.1f, 0.3f},
               {{0.5f, 0}, true, 0.1f, 0.3f},
               {{0, 1}, false, 1.5f, 1.2f}};
  for (auto c : cases) {
    wk::Input::InjectAxis("Horizontal", c.stick.x);
    wk::Input::InjectAxis("Vertical", c.stick.y);
    tw.Frames(2);
    EXPECT_EQ(step->mute, c.muted) << c.stick.x << "," << c.stick.y;
    EXPECT_FLOAT_EQ(step->pitch, c.pitch) << c.stick.x << "," << c.stick.y;
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), c.speed) << c.stick.x << "," << c.stick.y;
    EXPECT_TRUE(anim->GetBool("Moving"));
  }
  wk::Input::InjectAxis("Horizontal", 0);
  wk::Input::InjectAxis("Vertical", 0);
  tw.Frames(2);
  EXPECT_FALSE(anim->GetBool("Moving"));
  EXPECT_TRUE(step->mute);

  // While the attack plays the walk cycle runs at its own pace.
  wk::Input::InjectAxis("Vertical", 0.2f);
  anim->Play("Attack1");
  tw.Frames(2);
  ASSERT_EQ(anim->CurrentStateName(0), "Attack1");
  EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 1.0f);
}

TEST_F(GameScenePlayerTest, OneJumpPerLanding) {
  ASSERT_TRUE(player->isGrounded);
  const float ground = player->position().y;
  player->Jump();
  EXPECT_TRUE(player->jumping);
  const wk::Vec3 v = player->rb()->velocity();
  EXPECT_GT(v.y, 1.0f);
  EXPECT_GT(v.z, 0.5f);
  tw.Frames(6);
  EXPECT_GT(player->position().y, ground + 0.1f);
  EXPECT_FALSE(player->isGrounded);
  // A second press in the air changes nothing.
  const wk::Vec3 mid = player->rb()->velocity();
  player->Jump();
  EXPECT_EQ(player->rb()->velocity(), mid);
  EXPECT_TRUE(player->jumping);

  tw.Advance(3.0);
  EXPECT_FALSE(player->jumping);
  EXPECT_TRUE(player->isGrounded);
  EXPECT_NEAR(player->position().y, ground, 0.05f);
  player->Jump();
  EXPECT_TRUE(player->jumping);
}

TEST_F(GameScenePlayerTest, WalkingUpToFoodFindsItAndEatingConsumesIt) {
  wk::Entity* berry = tw.Find("World/Berry1");
  Food* food = berry->GetComponent<Food>();
  int eaten = 0;
  wk::Connection on_eat = food->OnEat.Subscribe([&](Food*) { ++eaten; });
  player->transform().set_position(berry->transform().position() + wk::Vec3(0, 0, -1));
  tw.Frames(3);
  ASSERT_EQ(player->linked_ojects.size(), 1u);
  EXPECT_TRUE(Shown("HUD/EatButton"));
  player->Stats()->SetCurrentValue(StatType::hunger, 10);
  EXPECT_TRUE(tw.world().GetService<wk::UiService>()->ClickButton("HUD/EatButton"));
  EXPECT_EQ(eaten, 1);
  EXPECT_EQ(Cur(StatType::hunger), 40);
  EXPECT_TRUE(player->linked_ojects.empty());
  EXPECT_FALSE(Shown("HUD/EatButton"));

  // Walk out and back in: the berry is gone, nothing to eat, no hunger gained.
  player->transform().set_position(berry->transform().position() + wk::Vec3(0, 0, -30));
  tw.Frames(3);
  player->transform().set_position(berry->transform().position() + wk::Vec3(0, 0, -1));
  tw.Frames(3);
  EXPECT_FALSE(berry->active_self());
  EXPECT_EQ(player->LinkedCount(InterractableType::Food), 0);
  EXPECT_FALSE(Shown("HUD/EatButton"));
  player->Eat();
  EXPECT_EQ(eaten, 1);
  EXPECT_EQ(Cur(StatType::hunger), 40);

  // Walking away from the pond's edge drops it again.
  wk::Entity* pond = tw.Find("World/Pond");
  player->transform().set_position(pond->transform().position());
  tw.Frames(3);
  EXPECT_EQ(player->LinkedCount(InterractableType::Food), 1);
  player->transform().set_position({-40, 0, -40});
  tw.Frames(3);
  EXPECT_TRUE(player->linked_ojects.empty());
}

TEST_F(GameScenePlayerTest, DeathOpensTheDeathScreenAndRevivalCloses) {
  player->TakeDamege(1000, nullptr);
  EXPECT_EQ(Cur(StatType::health), 0);
  EXPECT_TRUE(Shown("Screens/DeadScreen"));
  EXPECT_EQ(wk::Time::Scale(), 0.0f);
  EXPECT_TRUE(player->step_snd->mute);
  EXPECT_TRUE(player->playerMotionAudioSource->mute);
  EXPECT_FLOAT_EQ(player->hp_indicator->Value(), 0.0f);
  EXPECT_TRUE(Shown("HUD/DamageFlash"));

  player->Revival();
  EXPECT_EQ(Cur(StatType::health), 80);
  EXPECT_FALSE(Shown("Screens/DeadScreen"));
  EXPECT_EQ(wk::Time::Scale(), 1.0f);
  EXPECT_FALSE(player->playerMotionAudioSource->mute);
}

// The game runs again behind the death screen once its interstitial has closed; an animal still
// biting the carcass does not kill the player again.
TEST_F(GameScenePlayerTest, BitesOnADeadPlayerOnlyStopTheGameAgain) {
  int deaths = 0;
  wk::Connection on_dead = player->OnDead.Subscribe([&] { ++deaths; });
  player->TakeDamege(1000, nullptr);
  EXPECT_EQ(deaths, 1);
  wk::Time::SetScale(1);  // the interstitial closed
  player->TakeDamege(30, nullptr);
  player->Death();  // the mission timer running out behind the screen
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(wk::Time::Scale(), 0.0f);
  EXPECT_TRUE(Shown("Screens/DeadScreen"));

  player->Revival();
  player->TakeDamege(1000, nullptr);
  EXPECT_EQ(deaths, 2) << "a revived player dies again";
}

TEST_F(GameScenePlayerTest, WaterBarrelGoesAwayForItsTime) {
  wk::Entity* trough = tw.Find("World/Trough");
  auto* barrel = trough->GetComponent<water_barrel>();
  ASSERT_NE(barrel, nullptr);
  barrel->Use();
  tw.Frames(1);
  EXPECT_FALSE(barrel->enable);
  EXPECT_EQ(trough->tag(), "Untagged");
  EXPECT_FALSE(trough->GetComponent<wk::Collider>()->enabled());
  EXPECT_FALSE(trough->GetComponent<wk::Shape>()->enabled());
  tw.Advance(29.5);
  EXPECT_EQ(trough->tag(), "Untagged");
  tw.Advance(1.0);
  EXPECT_EQ(trough->tag(), "water");
  EXPECT_TRUE(trough->GetComponent<wk::Collider>()->enabled());
  EXPECT_TRUE(trough->GetComponent<wk::Shape>()->enabled());
}

TEST_F(GameScenePlayerTest, PanicSetsLowOnlyWhenItChanges) {
  Indicator* bar = player->hunger_indicator.Get();
  wk::Animator* a = bar->anim.Get();
  ASSERT_NE(a, nullptr);
  player->Stats()->SetCurrentValue(StatType::hunger, 0);
  tw.Advance(2.1);
  EXPECT_TRUE(bar->Panic());
  EXPECT_TRUE(a->GetBool("LOW"));
  a->SetBool("LOW", false);
  bar->Panic(true);  // unchanged: the animator is left alone
  EXPECT_FALSE(a->GetBool("LOW"));
}

// The eat popup rises from 3 units over the item; at level 1 the animal (and its camera) is half
// size, so a popup that climbs too fast leaves the top of the screen before it can be read.
TEST_F(GameScenePlayerTest, EatPopupStaysOnScreenWhileItIsShown) {
  wk::Entity* berry = tw.Find("World/Berry1");
  player->transform().set_position(berry->transform().position() + wk::Vec3(0, 0, -1));
  tw.Frames(3);
  ASSERT_EQ(player->linked_ojects.size(), 1u);
  player->Eat();
  wk::Entity* shown = nullptr;
  for (const auto& e : tw.Find("Game/Pool/Popup")->children())
    if (e->active_self()) shown = e.get();
  ASSERT_NE(shown, nullptr);
  wk::EntityRef popup(shown);
  const wk::Camera* cam = player->camera.Get();
  const wk::Vec2 screen(1280, 720);
  int frames = 0;
  for (; popup && popup->active_self() && frames < 600; ++frames) {
    const wk::Vec3 p = cam->WorldToScreenPoint(popup->transform().position(), screen);
    ASSERT_GT(p.z, 0) << "frame " << frames;
    // The anchor sits between the two lines; the upper one needs room above it.
    EXPECT_LT(p.y, screen.y - 40) << "frame " << frames;
    tw.Frames(1);
  }
  EXPECT_GT(frames, 30);
}

}  // namespace

namespace {

// Standing still writes no pose, so the body comes to rest and sleeps; the stick wakes it.
TEST_F(GameScenePlayerTest, StandingStillLetsTheBodySleep) {
  auto* body = tw.Find("World/Player")->GetComponent<wk::Rigidbody>();
  ASSERT_NE(body, nullptr);
  tw.Advance(4);
  EXPECT_TRUE(body->IsSleeping());
  const wk::Vec3 rest = tw.Find("World/Player")->transform().position();
  wk::Input::InjectAxis("Vertical", 1);
  tw.Advance(0.5);
  EXPECT_FALSE(body->IsSleeping());
  EXPECT_GT(glm::length(tw.Find("World/Player")->transform().position() - rest), 1.0f);
}

}  // namespace

namespace {

// This program plays game after game, one world after another. The first world's ad network has
// started and loaded an interstitial by the time the second game begins; the second game's start
// interstitial still closes after its countdown, and its game time runs.
TEST(GameSceneAfterAnother, StartsWithItsOwnAdNetworkAndIsNotLeftPaused) {
  for (int game = 1; game <= 2; ++game) {
    wildkin_testing::ResetStaticData();
    StaticData::MissionLevel = 0;
    TestWorld tw;
    tw.Load(ReadContent("scenes/game.json"), "game");
    tw.Advance(10);  // real seconds: more than an ad's load and its countdown
    EXPECT_FLOAT_EQ(wk::Time::Scale(), 1) << "game " << game;
    EXPECT_GT(wk::Time::Now(), 4) << "game " << game;
  }
  wk::Time::SetScale(1);
  wildkin_testing::ResetStaticData();
}

}  // namespace
