// The radar: who is shown in which colour, where the markers sit as the player turns, and the
// markers nobody uses.
#include <gtest/gtest.h>

#include "animals/AnimalWorld.h"
#include "hud/Radar.h"

namespace {

// An animal world with a radar canvas added. The player stands at the origin, so an animal's x and
// z are also its offset from the player.
class RadarTest : public AnimalTest {
 protected:
  void SetUp() override {
    AnimalTest::SetUp();
    // The extra text is spliced into the world's entity list, hence its leading comma.
    AnimalWorldOptions o;
    // A panel, its heading mark, and four markers.
    o.extra =
        R"JSON(, {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
      "children": [{"name": "Radar", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "Radar"}], "children": [
          {"name": "Heading", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
          {"name": "M1", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
          {"name": "M2", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
          {"name": "M3", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
          {"name": "M4", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]})JSON";
    Load(o);
    // Keeps the bot from adding animals of its own, which would take markers the tests count on.
    bot->StopRoutine("cr_SpawnCD");
    radar = tw->Find("Canvas/Radar")->GetComponent<Radar>();
    ASSERT_NE(radar, nullptr);
    tw->Frames(1);
  }
  // Indexes botColor directly, so valid markers run from 2 (M1) to 5 (M4); slots 0 and 1 are
  // empty.
  wk::Image* Marker(int i) { return radar->botColor[size_t(i)].Get(); }
  // Spawns an animal that neither attacks nor walks off, so its colour and distance stay as the
  // test set them.
  NPCBehaviour* Calm(const std::string& key, wk::Vec3 at) {
    NPCBehaviour* npc = SpawnAt(key, at);
    npc->agressive = false;
    npc->walk_speed = npc->dash_speed = 0;
    return npc;
  }
  Radar* radar = nullptr;
};

TEST_F(RadarTest, MarkersAreTheImagesFromTheThirdOn) {
  // Six images are collected: the panel's own, the heading mark and the four markers. The first
  // two are not markers, so their botColor slots stay null.
  ASSERT_EQ(radar->radarObjects.size(), 6u);
  EXPECT_EQ(radar->botColor[0].Get(), nullptr);
  EXPECT_EQ(radar->botColor[1].Get(), nullptr);
  EXPECT_EQ(Marker(2)->entity().name(), "M1");
  for (int i = 2; i < 6; ++i) EXPECT_EQ(Marker(i)->color, radar->calpha) << "unused marker shown";
}

struct RangeCase {
  // Squared, so that the cases can sit right at the limit.
  float sqr_distance;
  bool shown;
};
class RadarRange : public RadarTest, public ::testing::WithParamInterface<RangeCase> {};

// 4949 is shown and 4950 is not, which puts the edge at about 70.35 units. The two colour checks
// together also rule out any third colour.
TEST_P(RadarRange, ShownOnlyInsideTheDetectionRadius) {
  Calm("Zebra", {0, 0, std::sqrt(GetParam().sqr_distance)});
  tw->Frames(1);
  EXPECT_EQ(Marker(2)->color == Radar::kYellow, GetParam().shown);
  EXPECT_EQ(Marker(2)->color == radar->calpha, !GetParam().shown);
}
INSTANTIATE_TEST_SUITE_P(Hud, RadarRange,
                         ::testing::Values(RangeCase{4950.0f, false}, RangeCase{4949.0f, true},
                                           RangeCase{100.0f, true}));

// Markers are handed out in spawn order: zebra 2, wolf 3, lion 4. Zero damage is judged before
// hostility, so the angry but harmless lion is green. The species does not matter, since Calm()
// levels them all first.
TEST_F(RadarTest, ColourFollowsHarmlessnessThenHostility) {
  NPCBehaviour* neutral = Calm("Zebra", {0, 0, 10});
  NPCBehaviour* hostile = Calm("Wolf", {5, 0, 10});
  NPCBehaviour* harmless = Calm("Lion", {-5, 0, 10});
  hostile->agressive = true;
  harmless->damage = 0;
  harmless->agressive = true;  // harmless stays green even when angry
  tw->Frames(1);
  EXPECT_EQ(Marker(2)->color, Radar::kYellow);
  EXPECT_EQ(Marker(2)->entity().name(), "Neutral " + neutral->entity().name());
  EXPECT_EQ(Marker(3)->color, Radar::kRed);
  EXPECT_EQ(Marker(3)->entity().name(), "Enemy " + hostile->entity().name());
  EXPECT_EQ(Marker(4)->color, Radar::kGreen);
  EXPECT_EQ(Marker(4)->entity().name(), "Friend " + harmless->entity().name());
  EXPECT_EQ(Marker(5)->color, radar->calpha);
  neutral->TakeDamage(1);  // hit: turns red
  // Cleared again after the hit so that the animal stays in place for the next frame.
  neutral->dash_speed = 0;
  tw->Frames(1);
  EXPECT_EQ(Marker(2)->color, Radar::kRed);
}

// A marker's local position is the plain offset with world z as y, while DisplayPosition() adds
// the player's turn. Facing 90 degrees, an animal at (10, 0, 0) keeps local x = 10 but is
// displayed at (0, 10), straight up.
TEST_F(RadarTest, TheHeadingPointsUpAsThePlayerTurns) {
  NPCBehaviour* npc = Calm("Zebra", {0, 0, 10});
  tw->Frames(1);
  EXPECT_NEAR(Marker(2)->transform().local_position().x, 0, 1e-3f);
  EXPECT_NEAR(Marker(2)->transform().local_position().y, 10, 1e-3f);
  EXPECT_NEAR(radar->DisplayPosition(2).y, 10, 1e-3f);
  // The player turns right to face east; the animal moves with it to stay ahead.
  player->transform().set_euler_angles({0, 90, 0});
  npc->transform().set_position({10, 0, 0});
  tw->Frames(1);
  EXPECT_NEAR(radar->a, 90, 1e-3f);
  EXPECT_NEAR(Marker(2)->transform().local_position().x, 10, 1e-3f);
  const wk::Vec2 shown = radar->DisplayPosition(2);
  EXPECT_NEAR(shown.x, 0, 1e-3f);
  EXPECT_NEAR(shown.y, 10, 1e-3f);
  // The turned position is the one the marker is actually laid out at.
  EXPECT_EQ(Marker(2)->GetComponent<wk::RectTransform>()->anchored_position, shown);
}

// Followers are plain entities without an NPCBehaviour. One 200 units away still takes up marker
// 3, but it is blanked and renamed "Clear".
TEST_F(RadarTest, FollowersAreFriendsInsideAndClearedOutside) {
  wk::Entity* near = tw->Create("Cub");
  wk::Entity* far = tw->Create("Stray");
  near->transform().set_position({3, 0, 3});
  far->transform().set_position({0, 0, 200});
  radar->AddToRadar(near);
  radar->AddToRadar(far);
  tw->Frames(1);
  EXPECT_EQ(Marker(2)->color, Radar::kGreen);
  EXPECT_EQ(Marker(2)->entity().name(), "Friend Cub");
  EXPECT_EQ(Marker(3)->color, radar->calpha);
  EXPECT_EQ(Marker(3)->entity().name(), "Clear");
}

// Six animals compete for four markers; the surplus must be dropped without running past the last
// slot.
TEST_F(RadarTest, MoreAnimalsThanMarkersShowsTheFirstOnes) {
  for (int i = 0; i < 6; ++i) Calm("Zebra", {float(i), 0, 10});
  tw->Frames(1);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(Marker(i)->color, Radar::kYellow);
}

}  // namespace
