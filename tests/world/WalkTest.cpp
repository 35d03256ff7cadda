// The landscape's borders and ground: the stick held toward each border keeps the animal inside
// and on its feet, and a long walk through the regions never ends below the ground.
#include "LandscapeFixture.h"

namespace {

using namespace landscape_test;

struct Heading {
  const char* name;
  float yaw;
};

class Border : public Landscape, public ::testing::WithParamInterface<Heading> {};

TEST_P(Border, StickHeldForTenMinutesStaysInsideAndOnTheGround) {
  Face(GetParam().yaw);
  wk::Input::InjectAxis("Vertical", 1);
  const int checks = int(600 * kTimeScale * 4);
  float lowest = 1e9f;
  for (int i = 0; i < checks; ++i) {
    tw.Advance(0.25);
    const wk::Vec3 p = player->position();
    // The walls stop the capsule, whose middle may sink into their face by its radius.
    ASSERT_TRUE(p.x < kEast + 1 && p.x > kWest - 1 && p.z < kNorth + 1 && p.z > kSouth - 1)
        << GetParam().name << ": left the world at " << p.x << ", " << p.y << ", " << p.z;
    lowest = std::min(lowest, p.y - GroundAt(p));
    ASSERT_GT(p.y, GroundAt(p) - 1.0f)
        << GetParam().name << ": under the ground at " << p.x << ", " << p.z;
  }
  EXPECT_EQ(tw.log().Count("fell below the ground"), 0) << GetParam().name;
  RecordProperty("lowest_above_ground", std::to_string(lowest));
}

INSTANTIATE_TEST_SUITE_P(FourWays, Border,
                         ::testing::Values(Heading{"north", 0}, Heading{"east", 90},
                                           Heading{"south", 180}, Heading{"west", 270}),
                         [](const auto& info) { return std::string(info.param.name); });

// A free-play tour: the waterhole, the ford, the great tree, the forest lake, the rock arch, the
// hilltop, the cave, the camp, the ruin in the swamp and home; round and round for half an hour.
TEST_F(Landscape, HalfAnHourOfWalkingNeverEndsBelowTheGround) {
  const std::vector<wk::Vec3> route = {
      {-30, 0, 40},   {0, 0, 120},    {0, 0, 250},     {-30, 0, 292},   {-125, 0, 326},
      {-30, 0, 300},  {0, 0, 150},    {0, 0, 20},      {240, 0, 0},     {300, 0, 0},
      {285, 0, 120},  {316, 0, 245},  {285, 0, 120},   {250, 0, 0},     {300, 0, -110},
      {326, 0, -170}, {300, 0, -110}, {0, 0, -210},    {82, 0, -255},   {0, 0, -210},
      {0, 0, 0},      {-210, 0, 0},   {-262, 0, -100}, {-296, 0, -160}, {-262, 0, -100},
      {-210, 0, 0},   {0, 0, 0}};
  size_t next = 0, reached = 0;
  float best = 1e9f, since_progress = 0;
  const int frames = int(1800 * kTimeScale * 60);
  for (int i = 0; i < frames; ++i) {
    const wk::Vec3 target = route[next % route.size()];
    Steer(target);
    tw.Frames(1);
    const wk::Vec3 p = player->position();
    ASSERT_GT(p.y, GroundAt(p) - 1.0f)
        << "under the ground at " << p.x << ", " << p.z << " after " << i / 60 << " s";
    const float d = glm::length(glm::vec2(target.x - p.x, target.z - p.z));
    since_progress += 1.0f / 60;
    if (d < best - 1) best = d, since_progress = 0;
    if (d < 6 || since_progress > 30) {  // reached, or stuck: on to the next point
      reached += d < 6;
      ++next;
      best = 1e9f;
      since_progress = 0;
    }
    // Keep the animal fed, rested and whole: this is a walk, not a survival test. A fight on the
    // way (where a run happens to cross an animal turns on anything that moves the world a bit)
    // would otherwise end the walk with the player's death.
    player->Stats()->SetCurrentValue(StatType::health,
                                     player->Stats()->GetMaxValue(StatType::health));
    if (i % 600 == 0) {
      player->Stats()->SetCurrentValue(StatType::hunger, 150);
      player->Stats()->SetCurrentValue(StatType::energy, 150);
    }
  }
  // The player's walk is what this checks; an animal of the regions put back on the ground on the
  // way is the spawn zones' matter (its line is kept in the log).
  EXPECT_EQ(tw.log().Count("\"World/Player\" fell below the ground"), 0);
  // Roads and paths are eased to slopes the animal climbs: nearly every waypoint is reached.
  EXPECT_GT(reached * 10, next * 9) << "the route is walkable";
  RecordProperty("waypoints_reached", std::to_string(reached) + " of " + std::to_string(next));
}

}  // namespace
