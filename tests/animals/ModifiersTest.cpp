// The behaviour modifiers (provocation radius, confined scene animals, pinned animals) and the
// decorative birds.
#include <gtest/gtest.h>

#include "animals/AnimalWorld.h"
#include "animals/ConfineBot.h"
#include "animals/FlyingNeutralController.h"
#include "animals/NPCAutoBattleRange.h"
#include "animals/NPCDontMove.h"
#include "platform/physics/Rigidbody.h"

namespace {

using States = NPCBehaviour::States;

// Checks how components on a placed animal change what it does, and how circling birds keep their
// angle and distance. Each ModifierTest case places one animal through the scene JSON, then moves
// the player and advances time before it reads the animal's state, health or position. The bird
// cases build a TestWorld of their own from the JSON that BirdCentre writes. They run one frame to
// start the component and then call FixedUpdate by hand, so the number of angle steps is exact.
class ModifierTest : public AnimalTest {
 protected:
  // The JSON goes behind a comma into the scene's list, so it must be one complete object, or
  // several with commas between them. The routine can be stopped only after Load, because the bot
  // belongs to the loaded scene.
  void LoadWith(const std::string& placed) {
    AnimalWorldOptions o;
    o.extra = ", " + placed;
    Load(o);
    bot->StopRoutine("cr_SpawnCD");
  }
};

TEST_F(ModifierTest, AutoBattleRangeProvokesWithinItsRadiusAndCalmsOutside) {
  // The ConfineBot threshold of 1000 lies far beyond the distances used here, so the rhino stays
  // awake throughout and only the range modifier is under test.
  LoadWith(R"JSON({"name": "Rhino", "template": "animals/Rhinoceros", "position": [0, 0, 0],
                   "components": [{"type": "ConfineBot", "canMoveWhenPlayerCloserThan": 1000}]})JSON");
  auto* range = tw->Find("Rhino")->GetComponent<NPCAutoBattleRange>();
  auto* npc = tw->Find("Rhino")->GetComponent<NPCBehaviour>();
  ASSERT_TRUE(range && npc);
  // The limit is a squared distance: 100 means 10 units. The player at 9 gives 81 and provokes the
  // rhino, while 11 units gives 121 and lets it calm down.
  range->agrro_range_sqr = 100;
  npc->calm_down_distance = 1000;  // only the modifier calms it here
  npc->dash_speed = 0;             // and it holds its ground
  MovePlayer({0, 0, 9});
  tw->Advance(1.1);
  EXPECT_EQ(npc->state, States::Agressive);
  MovePlayer({0, 0, 40});
  // The rhino is put down again at a known place so that the gap is exactly 11 units, whatever it
  // did before. That is just outside its radius and far inside calm_down_distance.
  npc->transform().set_position({0, 0, 29});  // 11 units from the player
  tw->Advance(1.0);
  EXPECT_EQ(npc->state, States::Idle);
}

TEST_F(ModifierTest, AConfinedAnimalWakesOnceWhenThePlayerComesNear) {
  LoadWith(R"JSON({"name": "Guard", "template": "animals/Wolf", "position": [0, 0, 0],
                   "components": [{"type": "ConfineBot"}]})JSON");
  auto* confine = tw->Find("Guard")->GetComponent<ConfineBot>();
  auto* npc = tw->Find("Guard")->GetComponent<NPCBehaviour>();
  // With no threshold in the JSON the component's default applies: 150 units leaves the wolf
  // asleep and 99 wakes it.
  MovePlayer({150, 0, 0});
  tw->Advance(1.0);
  EXPECT_FALSE(confine->init);
  EXPECT_EQ(npc->hp, 0) << "asleep: not initialised";
  const wk::Vec3 slept_at = npc->position();
  EXPECT_NEAR(slept_at.x, 0, 0.01f);
  MovePlayer({99, 0, 0});
  tw->Frames(2);
  EXPECT_TRUE(confine->init);
  EXPECT_EQ(npc->hp, npc->max_hp);
  npc->hp = 5;  // a second wake would heal it
  // Leaving and coming back crosses the threshold a second time. If that ran Init again, hp would
  // jump from 5 to max_hp.
  MovePlayer({150, 0, 0});
  tw->Frames(2);
  MovePlayer({50, 0, 0});
  tw->Frames(2);
  EXPECT_EQ(npc->hp, 5);
}

TEST_F(ModifierTest, AConfinedAnimalsDeathAndMealAreReported) {
  LoadWith(R"JSON({"name": "Guard", "template": "animals/Wolf", "position": [3, 0, 0],
                   "components": [{"type": "ConfineBot"}]})JSON");
  MovePlayer({0, 0, 0});
  tw->Frames(2);
  auto* npc = tw->Find("Guard")->GetComponent<NPCBehaviour>();
  int deaths = 0;
  Food* eaten = nullptr;
  bot->OnDeath.Subscribe(subs, [&](NPCBehaviour* n) { deaths += n == npc; });
  // ItemEated is a static callback rather than an event with a subscription, so subs does not
  // clear it and the test has to.
  ConfineBot::ItemEated = [&](Food* f) { eaten = f; };
  const int gold = StaticData::GoldCurrent;
  npc->TakeDamage(1000);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(StaticData::GoldCurrent, gold + npc->reward);
  npc->Eated();
  EXPECT_EQ(eaten, npc);
  // The entity is gone once a frame has run, so npc must not be used after this line.
  tw->Frames(1);
  EXPECT_EQ(tw->Find("Guard"), nullptr) << "an eaten confined animal is removed";
  // The lambda holds a reference to the local variable eaten. Left in place, it would outlive this
  // test and write to a dead stack frame when a later animal is eaten.
  ConfineBot::ItemEated = nullptr;
}

TEST_F(ModifierTest, APinnedAnimalSnapsBackWhileThePlayerIsFar) {
  LoadWith(R"JSON({"name": "Bait", "template": "animals/Zebra", "position": [0, 0, 0],
                   "components": [{"type": "NPCDontMove", "canMoveWhenPlayerCloserThan": 20}]})JSON");
  wk::Entity* e = tw->Find("Bait");
  MovePlayer({100, 0, 0});
  tw->Frames(2);
  e->transform().set_position({4, 0, 0});
  tw->Frames(2);
  EXPECT_NEAR(e->transform().position().x, 0, 1e-3f);
  MovePlayer({10, 0, 0});
  // One frame with the player 10 units away, inside the limit of 20, lets the component release
  // the animal before it is moved. Without it the move could still be undone.
  tw->Frames(1);
  e->transform().set_position({4, 0, 0});
  tw->Frames(2);
  EXPECT_NEAR(e->transform().position().x, 4, 0.1f);
  MovePlayer({100, 0, 0});
  tw->Frames(2);
  // The animal returns to its original place at x 0, not to x 4 where it stood while free, so
  // being released does not move the pin.
  EXPECT_NEAR(e->transform().position().x, 0, 1e-3f);
}

TEST_F(ModifierTest, APinnedAnimalHeldAboveTheGroundGathersNoSpeed) {
  LoadWith(R"JSON({"name": "Bait", "template": "animals/Boar", "position": [0, 0.4, 0],
                   "components": [{"type": "NPCDontMove", "canMoveWhenPlayerCloserThan": 20}]})JSON");
  wk::Entity* e = tw->Find("Bait");
  auto* rb = e->GetComponent<wk::Rigidbody>();
  ASSERT_NE(rb, nullptr);
  MovePlayer({100, 0, 0});
  float fastest = 0;
  // The highest speed over all 300 frames is kept, because a single reading at the end could fall
  // just after a put-back. If speed survived the put-backs, the fall would add up and pass the
  // limit of 1.
  for (int i = 0; i < 300; ++i) {
    tw->Frames(1);
    fastest = std::max(fastest, glm::length(rb->velocity()));
  }
  EXPECT_LT(fastest, 1.0f) << "each put-back is a fresh start";
  EXPECT_NEAR(e->transform().position().y, 0.4f, 0.05f);
}

// ---- birds ---------------------------------------------------------------------------------

std::string BirdCentre(const std::string& name, wk::Vec3 at, float rmin, float rmax,
                       const std::string& extra) {
  char buf[1024];
  // The name is used twice, the second time to build the path of the Bird child. The extra text
  // lands inside the component object, so it must be empty or begin with a comma. Output beyond
  // the buffer is cut off, which would leave broken JSON, so names and extras must stay short.
  std::snprintf(buf, sizeof buf, R"JSON({"name": "%s", "position": [%g, %g, %g],
    "components": [{"type": "FlyingNeutralController", "Bird": "%s/Bird" %s}],
    "children": [{"name": "Bird"}, {"name": "TargetPoint"},
      {"name": "RangeMin", "components": [{"type": "SphereCollider", "is_trigger": true, "radius": %g}]},
      {"name": "RangeMax", "components": [{"type": "SphereCollider", "is_trigger": true, "radius": %g}]},
      {"name": "HeightLimits", "components": [{"type": "BoxCollider", "is_trigger": true}]}]})JSON",
                name.c_str(), at.x, at.y, at.z, name.c_str(), extra.c_str(), rmin, rmax);
  return buf;
}

// The angle is in degrees and rotation_speed is the change per step. Direction 1 raises the angle
// and 0 lowers it.
struct FlightCase {
  const char* name;
  float rotation_speed;
  int direction;
  float start_angle;
  int steps;
  float angle_after;
};
class BirdFlight : public ::testing::TestWithParam<FlightCase> {};

TEST_P(BirdFlight, TheAngleStepsAndWrapsToZero) {
  const FlightCase& c = GetParam();
  TestWorld tw;
  tw.Load("{\"entities\": [" +
          BirdCentre("Nest", {0, 30, 0}, 5, 10,
                     ", \"RotationSpeed\": " + std::to_string(c.rotation_speed) +
                         ", \"FlyingDirection\": " + std::to_string(c.direction)) +
          "]}");
  tw.Frames(1);
  auto* f = tw.Find("Nest")->GetComponent<FlyingNeutralController>();
  // The frame above may already have turned the bird, so the start angle is set only now.
  f->CurrentAngle = c.start_angle;
  for (int i = 0; i < c.steps; ++i) f->FixedUpdate();
  EXPECT_NEAR(f->CurrentAngle, c.angle_after, 1e-3f);
  const wk::Vec3 bird = tw.Find("Nest/Bird")->transform().position();
  EXPECT_FLOAT_EQ(bird.y, 30);
  // The nest stands at x 0 and z 0, so the length of the bird's x and z is its distance from the
  // centre.
  EXPECT_NEAR(glm::length(wk::Vec2(bird.x, bird.z)), f->CurrentDistanceFromCenter, 1e-3f);
}

// Passing 360 resets to 0 and drops the remainder: 359 + 1.5 = 360.5 becomes 0, not 0.5. Going
// below zero keeps it: 0.5 - 1 = -0.5 becomes 359.5.
INSTANTIATE_TEST_SUITE_P(Animals, BirdFlight,
                         ::testing::Values(FlightCase{"full_circle", 1, 1, 0, 360, 0},
                                           FlightCase{"wraps_to_zero_not_half", 1.5f, 1, 359, 1, 0},
                                           FlightCase{"counter_clockwise_below_zero", 1, 0, 0.5f, 1,
                                                      359.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// With both radii at 5 there is no room to drift in or out, so every step meets a limit and turns
// isLeft round while the distance stays at 5.
TEST(BirdTest, EqualRadiiKeepTheDistanceAndFlipEveryStep) {
  TestWorld tw;
  tw.Load("{\"entities\": [" + BirdCentre("Nest", {0, 20, 0}, 5, 5, "") + "]}");
  tw.Frames(1);
  auto* f = tw.Find("Nest")->GetComponent<FlyingNeutralController>();
  EXPECT_FLOAT_EQ(f->CurrentDistanceFromCenter, 5);
  bool left = f->isLeft;
  for (int i = 0; i < 5; ++i) {
    f->FixedUpdate();
    EXPECT_FLOAT_EQ(f->CurrentDistanceFromCenter, 5);
    EXPECT_NE(f->isLeft, left);
    left = f->isLeft;
  }
}

// B asks for a radius of 30 but gets the 5 of A, which is listed first. Its position and height
// remain its own, hence the 100 taken off x and the height of 40.
TEST(BirdTest, ASecondCentreUsesTheFirstsRadiiAroundItsOwnPosition) {
  TestWorld tw;
  tw.Load("{\"entities\": [" + BirdCentre("A", {0, 20, 0}, 5, 5, "") + ", " +
          BirdCentre("B", {100, 40, 0}, 30, 30, "") + "]}");
  tw.Frames(1);
  auto* b = tw.Find("B")->GetComponent<FlyingNeutralController>();
  EXPECT_FLOAT_EQ(b->OuterRadius(), 5);
  const wk::Vec3 bird = tw.Find("B/Bird")->transform().position();
  EXPECT_NEAR(glm::length(wk::Vec2(bird.x - 100, bird.z)), 5, 1e-3f);
  EXPECT_FLOAT_EQ(bird.y, 40);
}

}  // namespace
