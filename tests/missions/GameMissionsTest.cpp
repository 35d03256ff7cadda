// The missions of the shipped game scene: every level installs its mission without an error, one
// mission of every kind is won the way a player wins it (the player's own moves where the player
// has them, the animals' own deaths and meals), and a timed level left alone kills the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "animals/BotController.h"
#include "animals/NPCBehaviour.h"
#include "animals/NPCDontMove.h"
#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "missions/TaskController.h"
#include "missions/Timer.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"
#include "services/VHAdsManager.h"
#include "support/TestWorld.h"

namespace {

class GameMissionsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    wk::Input::Reset();
    wk::Time::SetScale(1);
    wildkin_testing::ResetStaticData();
  }
  // The game scene at `level` as the level menu opens it, with every mission up to it open. A quiet
  // world spawns nothing around the player, so no passing lion decides the test.
  void Play(int level, bool quiet = true) {
    wildkin_testing::ResetStaticData();
    wk::Input::Reset();
    StaticData::MissionLevel = level;
    tw.emplace();
    tw->Load(ReadContent("scenes/game.json"), "game");
    // Every mission up to this one is open (the store the scene loaded is a fresh one).
    StaticData::HigestLevel = level;
    tc = TaskController::Instance();
    player = PlayerController::Instance();
    bot = BotController::Instance();
    ASSERT_TRUE(tc && player && bot);
    if (quiet) bot->StopRoutine("cr_SpawnCD");
    // The interstitial asked for before the first frame covers the game (and stops its time)
    // for a few seconds: the mission starts when it has gone.
    tw->Advance(0.5);
    for (int i = 0; i < 40 && (wk::Time::Scale() == 0 || AdUp()); ++i) tw->Advance(0.25);
    ASSERT_EQ(wk::Time::Scale(), 1.0f);
  }
  void MoveTo(const wk::Vec3& p) {
    if (wk::Rigidbody* rb = player->rb()) rb->MovePosition(p + wk::Vec3(0, 0.3f, 0));
    player->transform().set_position(p + wk::Vec3(0, 0.3f, 0));
    tw->Advance(0.3);
  }
  wk::Entity* InSet(int level, const std::string& name) {
    wk::Entity* set = tw->Find("Game/Missions/Levels/ (" + std::to_string(level) + ")");
    if (!set) set = tw->Find("Game/Missions/Levels/ (" + std::to_string(level) + ") Reach");
    return set ? set->FindChild(name) : nullptr;
  }
  NPCBehaviour* Animal(int level, const std::string& name) {
    wk::Entity* e = InSet(level, name);
    return e ? e->GetComponent<NPCBehaviour>() : nullptr;
  }
  static bool AdUp() {
    VHAdsManager* ads = VHAdsManager::Instance();
    return ads && ads->AdUp();
  }
  wk::Vec3 Point(const Task& t) { return t.point->transform().position(); }
  // Won: the win handler heard it, the next level is open and 1.5 s later the win is asked for.
  void ExpectWon(int level) {
    EXPECT_TRUE(tc->completed) << "level " << level;
    EXPECT_EQ(StaticData::HigestLevel, level + 1);
    tw->Advance(2.0);
    EXPECT_TRUE(tw->log().Contains("WIN")) << "level " << level;
  }

  std::optional<TestWorld> tw;
  TaskController* tc = nullptr;
  PlayerController* player = nullptr;
  BotController* bot = nullptr;
};

class EveryLevel : public GameMissionsTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, InstallsItsMissionWithoutAnError) {
  const int level = GetParam();
  Play(level, /*quiet=*/false);
  tw->Advance(9.5);
  EXPECT_EQ(tc->current_index, MainConroller::TaskIdFor(level));
  const Task& t = tc->Current_task();
  EXPECT_FALSE(t.description.empty());
  // A counting mission installed with nothing to count would be won unseen as it is installed.
  if (tc->current_index != 0 && t.action_req != TaskAction::Reach &&
      t.action_req != TaskAction::Bring) {
    EXPECT_GT(tc->total_req, 0);
  }
  if (t.action_req == TaskAction::Take) {
    EXPECT_TRUE(t.takePoint) << "a Take mission needs a take point";
  }
  for (const auto& l : tw->log().Lines()) EXPECT_TRUE(l.level != wk::LogLevel::Error) << l.text;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(0, 31));

TEST_F(GameMissionsTest, EatTwoRatsInTheMeadow) {
  Play(1);
  EXPECT_EQ(tc->current_index, 2) << "the first level plays the tutorial's second half";
  MoveTo(Point(tc->Current_task()));
  for (const char* rat : {"Rat (1) L:(1)", "Rat (2) L:(1)"}) {
    NPCBehaviour* npc = Animal(1, rat);
    ASSERT_NE(npc, nullptr) << rat;
    npc->TakeDamage(10000);
    npc->Eated();
    tw->Frames(1);
  }
  ExpectWon(1);
}

TEST_F(GameMissionsTest, KillTwoSnakes) {
  Play(3);
  for (const char* snake : {"Snake (1) L:(3)", "Snake (2) L:(3)"}) {
    NPCBehaviour* npc = Animal(3, snake);
    ASSERT_NE(npc, nullptr);
    MoveTo(npc->position() + wk::Vec3(2, 0, 0));
    npc->TakeDamage(10000);
  }
  ExpectWon(3);
}

TEST_F(GameMissionsTest, ReachTheWaterhole) {
  Play(4);
  EXPECT_TRUE(tw->Find("World/Player/MissionArrow")->active_self());
  MoveTo(Point(tc->Current_task()));
  ExpectWon(4);
}

TEST_F(GameMissionsTest, AReachZoneEnteredAgainBeforeTheWinScreenWinsOnce) {
  Play(4);
  int won = 0;
  wk::Connection c = tc->OnComplete.Subscribe([&] { ++won; });
  const wk::Vec3 at = Point(tc->Current_task());
  MoveTo(at);
  MoveTo(at + wk::Vec3(0, 0, 40));
  EXPECT_FALSE(tc->correct_zone);
  MoveTo(at);
  EXPECT_EQ(won, 1);
  ExpectWon(4);
  int shown = 0;
  for (const auto& l : tw->log().Lines()) shown += l.text == "WIN";
  EXPECT_EQ(shown, 1);
}

TEST_F(GameMissionsTest, SleepInTheDen) {
  Play(5);
  MoveTo(InSet(5, "Den")->transform().position());
  wk::Button* sleep = MainConroller::Instance()->sleepButton.Get();
  ASSERT_NE(sleep, nullptr);
  EXPECT_TRUE(sleep->entity().active_self()) << "the den offers sleep";
  player->Sleep();
  tw->Advance(6.0);
  ExpectWon(5);
}

TEST_F(GameMissionsTest, TheLostYoungReachesItsMother) {
  Play(7);
  wk::Entity* calf = InSet(7, "Calf");
  wk::Entity* mother = InSet(7, "Mother");
  ASSERT_TRUE(calf && mother);
  EXPECT_EQ(tc->Current_task().point.Get(), mother);
  // The walk home, shortened: the young is put next to its mother.
  if (wk::Rigidbody* rb = calf->GetComponent<wk::Rigidbody>())
    rb->MovePosition(mother->transform().position() + wk::Vec3(2, 0.5f, 0));
  MoveTo(mother->transform().position() + wk::Vec3(4, 0, 0));
  tw->Advance(4.0);
  ExpectWon(7);
}

TEST_F(GameMissionsTest, BringTheBoarToTheFord) {
  Play(8);
  MoveTo(Point(tc->Current_task()));
  ExpectWon(8);
}

TEST_F(GameMissionsTest, CarryAZebraFromTheWaterholeToTheGreatTree) {
  Play(9);
  NPCBehaviour* zebra = Animal(9, "Zebra (1) L:(9)");
  ASSERT_NE(zebra, nullptr);
  MoveTo(zebra->position() + wk::Vec3(0, 0, -2.5f));
  tw->Advance(1.0);
  player->Grap();
  ASSERT_TRUE(player->grabing) << "nothing in reach to grab";
  const Task& t = tc->Current_task();
  EXPECT_EQ(tc->transform().position(), t.takePoint->transform().position());
  // On the way: out of the waterhole, then into the zone at the great tree.
  MoveTo((Point(t) + t.takePoint->transform().position()) * 0.5f);
  EXPECT_FALSE(tc->completed);
  MoveTo(t.takePoint->transform().position());
  ExpectWon(9);
}

// The animals a carry or hold mission waits with are killed instead of grabbed: one of their kind
// comes back to the mission's point, and grabbing it still wins.
struct KilledCase {
  int level;
  const char* first;
  const char* second;
};

class KilledInsteadOfGrabbed : public GameMissionsTest,
                               public ::testing::WithParamInterface<KilledCase> {};

TEST_P(KilledInsteadOfGrabbed, OneOfTheirKindComesBackAndTheMissionIsStillWon) {
  const KilledCase& c = GetParam();
  Play(c.level);
  const Task& t = tc->Current_task();
  for (const char* name : {c.first, c.second}) {
    NPCBehaviour* npc = Animal(c.level, name);
    ASSERT_NE(npc, nullptr) << name;
    MoveTo(npc->position() + wk::Vec3(0, 0, -2.5f));
    npc->TakeDamage(100000);
  }
  NPCBehaviour* back = nullptr;
  for (NPCBehaviour* npc : wk::FindObjectsOfType<NPCBehaviour>())
    if (!npc->Dead() && npc->dontDestroy &&
        std::find(npc->task_key.begin(), npc->task_key.end(), t.Key()) != npc->task_key.end())
      back = npc;
  ASSERT_NE(back, nullptr) << "none came back";
  EXPECT_LT(glm::length(back->position() - Point(t)), t.radius);
  MoveTo(back->position() + wk::Vec3(0, 0, -2.5f));
  tw->Advance(1.0);
  player->Grap();
  ASSERT_TRUE(player->grabing) << "nothing in reach to grab";
  if (t.action_req == TaskAction::Take) {
    MoveTo((Point(t) + t.takePoint->transform().position()) * 0.5f);
    MoveTo(t.takePoint->transform().position());
  } else {
    tw->Advance(60.0 * t.task_key_value->value + 1);
  }
  ExpectWon(c.level);
}

INSTANTIATE_TEST_SUITE_P(Missions, KilledInsteadOfGrabbed,
                         ::testing::Values(KilledCase{9, "Zebra (1) L:(9)", "Zebra (2) L:(9)"},
                                           KilledCase{18, "Boar (1) L:(18)", "Boar (2) L:(18)"},
                                           KilledCase{23, "Boar (1) L:(23)", "Boar (2) L:(23)"}));

// A level set's animals held in place while the player is far stand where they would come to rest
// on the ground, not hovering above it (and dropping to it when let go).
class PinnedOnTheGround : public GameMissionsTest, public ::testing::WithParamInterface<int> {};

TEST_P(PinnedOnTheGround, AHeldAnimalStandsWhereItWouldRest) {
  const int level = GetParam();
  Play(level);
  tw->Advance(1.0);
  // How high the animal's feet are over the terrain under them.
  auto above_ground = [](const wk::Transform& t) {
    wk::RaycastHit hit;
    const bool ground = wk::Physics::Raycast(t.position() + wk::Vec3(0, 10, 0), -wk::kUp, hit, 50,
                                             1u << wk::Physics::kGroundLayer);
    return ground ? t.position().y - hit.point.y : 1e9f;
  };
  std::vector<std::pair<NPCDontMove*, float>> held;
  for (NPCDontMove* pin : wk::FindObjectsOfType<NPCDontMove>())
    if (glm::length(pin->transform().position() - player->position()) >
        pin->canMoveWhenPlayerCloserThan)
      held.emplace_back(pin, above_ground(pin->transform()));
  ASSERT_FALSE(held.empty()) << "no animal of level " << level << " is held at the start";
  for (const auto& [pin, height] : held) pin->set_enabled(false);
  tw->Advance(6.0);  // let go: each settles on the ground (one on a slope slides a little)
  for (const auto& [pin, height] : held)
    EXPECT_LT(height - above_ground(pin->transform()), 0.06f) << pin->entity().name() << " hovered";
}

INSTANTIATE_TEST_SUITE_P(Levels, PinnedOnTheGround, ::testing::Values(14, 18, 22, 27));

TEST_F(GameMissionsTest, TheHuntersKilledAwayFromTheCampLeaveOneToKillThere) {
  Play(16);
  const Task& t = tc->Current_task();
  MoveTo(Point(t) + wk::Vec3(t.radius + 10, 0, 0));  // the hunters see the player, the zone not
  for (const char* name : {"Human (1) L:(16)", "Human (2) L:(16)"}) {
    NPCBehaviour* npc = Animal(16, name);
    ASSERT_NE(npc, nullptr) << name;
    npc->TakeDamage(100000);
  }
  EXPECT_EQ(t.TotalReq(), 1);
  EXPECT_FALSE(tc->completed);
  NPCBehaviour* back = nullptr;
  for (NPCBehaviour* npc : wk::FindObjectsOfType<NPCBehaviour>())
    if (!npc->Dead() && npc->dontDestroy &&
        std::find(npc->task_key.begin(), npc->task_key.end(), "Human") != npc->task_key.end())
      back = npc;
  ASSERT_NE(back, nullptr) << "no hunter came back to the camp";
  MoveTo(Point(t));
  back->TakeDamage(100000);
  ExpectWon(16);
}

TEST_F(GameMissionsTest, TheBoarsPinnedAtTheForestEdgeStayOnTheGround) {
  Play(18);
  tw->Advance(30.0);
  EXPECT_FALSE(tw->log().Contains("fell below the ground")) << "a pinned boar fell through";
  for (const char* name : {"Boar (1) L:(18)", "Boar (2) L:(18)"}) {
    NPCBehaviour* npc = Animal(18, name);
    ASSERT_NE(npc, nullptr) << name;
    EXPECT_LT(glm::length(npc->rb()->velocity()), 1.0f) << name;
  }
}

TEST_F(GameMissionsTest, DefeatFiveAnimals) {
  Play(10, /*quiet=*/false);
  tw->Advance(3.0);
  int killed = 0;
  for (BotController::NPCNode* n : std::vector<BotController::NPCNode*>(bot->objects_spawned)) {
    NPCBehaviour* npc = n->NPC();
    if (!npc || npc->Dead() || killed == 5) continue;
    npc->TakeDamage(100000);
    ++killed;
  }
  ASSERT_EQ(killed, 5);
  ExpectWon(10);
}

TEST_F(GameMissionsTest, SaveTheZebrasFromTheCrocodiles) {
  Play(12);
  MoveTo(Point(tc->Current_task()));
  for (const char* croc : {"Crocodile (1) L:(12)", "Crocodile (2) L:(12)"}) {
    NPCBehaviour* npc = Animal(12, croc);
    ASSERT_NE(npc, nullptr);
    npc->TakeDamage(100000);
  }
  ExpectWon(12);
}

TEST_F(GameMissionsTest, HoldAZebraForAMinute) {
  Play(14);
  NPCBehaviour* zebra = Animal(14, "Zebra (1) L:(14)");
  ASSERT_NE(zebra, nullptr);
  MoveTo(zebra->position() + wk::Vec3(0, 0, -2.5f));
  tw->Advance(1.0);
  player->Grap();
  ASSERT_TRUE(player->grabing);
  tw->Frames(1);
  EXPECT_EQ(tw->Find("Game/Missions/HUD/GrabClock")->GetComponent<wk::Text>()->text, "00:59");
  tw->Advance(61.0);
  ExpectWon(14);
}

TEST_F(GameMissionsTest, ATimedLevelLeftAloneKillsThePlayerAtZero) {
  Play(26);
  Timer* timer = tw->Find("Game/Missions/HUD/Timer")->GetComponent<Timer>();
  ASSERT_TRUE(timer->timerActive);
  EXPECT_FLOAT_EQ(timer->totalTime, 120);
  tw->Advance(118.9);
  EXPECT_FALSE(tw->Find("Screens/DeadScreen")->active_self());
  EXPECT_TRUE(timer->panic());
  tw->Advance(1.2);
  EXPECT_EQ(tw->Find("Game/Missions/HUD/Timer/Clock")->GetComponent<wk::Text>()->text, "00:00");
  EXPECT_TRUE(tw->Find("Screens/DeadScreen")->active_self()) << "the player died at 00:00";
  EXPECT_FALSE(tc->completed);
  EXPECT_EQ(StaticData::HigestLevel, 26);
}

}  // namespace
