// The young animal led home: it follows the player, walks up to its mother once it meets her and
// completes the mission three game seconds after arriving.
#include <gtest/gtest.h>

#include "allies/FollwingAnimals.h"
#include "allies/HerdGround.h"
#include "animals/AnimalWorld.h"
#include "hud/Radar.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace {

// The calf starts 10 units from the player and the mother 80, so a test has to lead the calf to
// her or place it there.
class Escort : public AnimalTest {
 protected:
  void SetUp() override {
    AnimalTest::SetUp();
    AnimalWorldOptions o;
    o.main_extra = R"JSON(, "radar": "Radar")JSON";
    o.extra = R"JSON(,
      {"name": "Radar", "components": [{"type": "Radar"}]},
      {"name": "Calf", "template": "allies/calf", "position": [0, 0, 10]},
      {"name": "Mother", "template": "allies/mother", "position": [0, 0, 80]})JSON";
    Load(o);
    bot->StopRoutine("cr_SpawnCD");
    MovePlayer({0, 0, 0});
    calf = tw->Find("Calf")->GetComponent<FollwingAnimals>();
    mother = tw->Find("Mother");
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use both pointers
    // unchecked.
    ASSERT_NE(calf, nullptr);
    ASSERT_NE(mother, nullptr);
  }
  float D2(const wk::Entity& e) {
    return allies::DistanceSqr(calf->MyTransform().position(), e.transform().position());
  }
  // Completion is read from the log, one line for each call, so a repeated call shows as a higher
  // count.
  int Completions() { return tw->log().Count("inv_Complete"); }

  FollwingAnimals* calf = nullptr;
  wk::Entity* mother = nullptr;
};

// 5 / 2 gives a radius of 2.5, squared 6.25, plus one 7.25. The one is added after squaring;
// before it, the result would be 12.25. No world is needed for this.
TEST(FollwingAnimalsLimit, IsTheSquareOfItsTurningRadiusPlusOne) {
  FollwingAnimals f;
  f.move_speed = 5;
  f.rotation_speed = 2;
  EXPECT_FLOAT_EQ(f.ArrivalLimit(), 7.25f);
}

TEST_F(Escort, StartsAtThePlayersPaceTowardThePlayerAndIsAFriendOnTheRadar) {
  tw->Frames(1);
  EXPECT_EQ(calf->target.Get(), &player->entity());
  EXPECT_FLOAT_EQ(calf->move_speed, player->base_speed);
  Radar* radar = tw->Find("Radar")->GetComponent<Radar>();
  ASSERT_EQ(radar->AddedNpc.size(), 1u);
  EXPECT_EQ(radar->AddedNpc[0].Get(), &calf->entity());
}

// Six units squared are exactly the 36 of Sqr_Range, so this pins the limit itself as in range.
TEST_F(Escort, AtExactlyItsRangeItStandsIdle) {
  calf->GetComponent<wk::Rigidbody>()->set_is_kinematic(true);
  calf->Sqr_Range = 36;
  // The first frame gives the calf the player's pace, so the speed can be set to 0 only after it.
  tw->Frames(1);
  calf->move_speed = 0;  // as if a check had stopped it
  calf->transform().set_position({0, 0, 6});
  tw->Advance(1);
  EXPECT_FLOAT_EQ(calf->distance, 36.0f);
  EXPECT_EQ(calf->move_speed, 0.0f);
  EXPECT_TRUE(calf->anim->GetBool("Idle"));
  const wk::Vec3 at = calf->transform().position();
  tw->Frames(10);
  EXPECT_EQ(calf->transform().position(), at);
}

TEST_F(Escort, FollowsThePlayerAndStopsNearIt) {
  MovePlayer({30, 0, 30});
  tw->Advance(12);
  // Both terms are squares: with a Sqr_Range of 36 the sum is 100, or 10 units. The bound is loose
  // because the calf may still be closing in; the speed is checked two seconds later.
  EXPECT_LE(D2(player->entity()), calf->Sqr_Range + 8 * 8);
  tw->Advance(2);
  EXPECT_EQ(calf->move_speed, 0.0f);
}

TEST_F(Escort, MeetingTheMotherCompletesTheMissionThreeSecondsAfterArriving) {
  MovePlayer({0, 0, 76});  // led to her: it runs after the player into her reach
  double arrived = -1;
  // Goes frame by frame, for at most 30 s, so the moment of arrival is known to within one frame
  // and the delay can be measured from it.
  for (int i = 0; i < 60 * 30 && arrived < 0; ++i) {
    tw->Frames(1);
    if (calf->TofindMother && D2(*mother) <= calf->ArrivalLimit()) arrived = wk::Time::Now();
  }
  ASSERT_GE(arrived, 0) << "never reached her";
  EXPECT_TRUE(tw->log().Contains("Check"));
  EXPECT_EQ(calf->target.Get(), mother);
  EXPECT_TRUE(calf->anim->GetBool("Walk"));
  // Game time since arrival is 2.8 s here, short of three. The two paused seconds add nothing, and
  // the last 0.4 s brings it to 3.2, past the delay.
  tw->Advance(2.8);
  EXPECT_EQ(Completions(), 0);
  // A paused game holds the call back.
  wk::Time::SetScale(0);
  tw->Advance(2);
  EXPECT_EQ(Completions(), 0);
  wk::Time::SetScale(1);
  tw->Advance(0.4);
  EXPECT_EQ(Completions(), 1);
  // The player walking away changes nothing any more.
  MovePlayer({0, 0, 0});
  // Longer than the delay, so a second completion started by standing near the mother would show
  // in the count.
  tw->Advance(3);
  EXPECT_EQ(calf->target.Get(), mother);
  EXPECT_EQ(Completions(), 1);
}

TEST_F(Escort, ASecondContactWithTheMotherCompletesASecondTime) {
  calf->GetComponent<wk::Rigidbody>()->set_is_kinematic(true);
  calf->transform().set_position({0, 0, 78});
  wk::Collider* reach = mother->GetComponent<wk::SphereCollider>();
  ASSERT_NE(reach, nullptr);
  // With the collider off, physics reports no contact of its own, and the count of 2 comes from
  // the two calls alone.
  reach->set_enabled(false);  // only the two contacts below
  calf->OnTriggerEnter(*reach);
  calf->OnTriggerEnter(*reach);
  tw->Advance(3.5);
  EXPECT_EQ(Completions(), 2);
}

// The player's own capsule stands in for any collider that is not a mother's: the contact must
// leave both the flag and the target as they were.
TEST_F(Escort, OnlyAMotherStopsTheFollowing) {
  tw->Frames(1);
  wk::Collider* other = player->GetComponent<wk::CapsuleCollider>();
  calf->OnTriggerEnter(*other);
  EXPECT_FALSE(calf->TofindMother);
  EXPECT_EQ(calf->target.Get(), &player->entity());
}

}  // namespace
