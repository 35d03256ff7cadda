// The landscape's water: every source can be drunk standing at its edge.
#include "LandscapeFixture.h"

namespace {

using namespace landscape_test;

// Checks the list against the world both ways. Each water found must be in the list, and the equal
// counts then rule out a listed path that has no water behind it.
TEST_F(Landscape, EveryWaterSourceIsListedForTheDrinkTest) {
  const std::vector<std::string> listed = WaterSources();
  int found = 0;
  for (Food* f : tw.world().FindObjectsOfType<Food>(true)) {
    if (!IsWater(*f)) continue;
    ++found;
    EXPECT_NE(std::find(listed.begin(), listed.end(), f->entity().Path()), listed.end())
        << f->entity().Path();
  }
  EXPECT_EQ(size_t(found), listed.size());
}

class Drink : public Landscape, public ::testing::WithParamInterface<std::string> {
 protected:
  // A point `distance` from the water on dry, walkable ground with nothing solid in the way.
  bool ApproachFrom(const wk::Entity& water, float distance, wk::Vec3* stand) {
    const wk::Vec3 at = water.transform().position();
    // Tries sixteen bearings 22.5 degrees apart, starting along +z, and keeps the first that
    // passes.
    for (int k = 0; k < 16; ++k) {
      const float a = glm::radians(22.5f * float(k));
      const wk::Vec3 dir(std::sin(a), 0, std::cos(a));
      const wk::Vec3 from = at + dir * distance;
      if (GroundAt(from) < -0.9f) continue;
      bool ok = true;
      // Compares the ground at neighbouring whole metres, so a distance of 9 makes nine checks.
      for (float s = 0; ok && s < distance; s += 1)
        ok = std::abs(GroundAt(at + dir * s) - GroundAt(at + dir * (s + 1))) < 0.6f;
      wk::RaycastHit hit;
      const wk::Vec3 eye(from.x, GroundAt(from) + 0.5f, from.z);
      // The ray runs level and stops 1.5 m short of the water. A hit on the water itself or on its
      // direct child does not count as an obstacle.
      if (ok && wk::Physics::Raycast(eye, -dir, hit, distance - 1.5f,
                                     wk::Physics::kDefaultRaycastLayers, false))
        ok = hit.entity == &water || hit.entity->parent() == &water;
      if (ok) {
        *stand = from;
        return true;
      }
    }
    return false;
  }
};

TEST_P(Drink, FromItsEdge) {
  wk::Entity* water = tw.Find(GetParam());
  ASSERT_NE(water, nullptr) << GetParam();
  Food* food = water->GetComponent<Food>();
  ASSERT_NE(food, nullptr);
  ASSERT_TRUE(IsWater(*food));
  wk::Vec3 stand;
  ASSERT_TRUE(ApproachFrom(*water, 9, &stand)) << "no dry, open ground beside " << GetParam();
  const wk::Vec3 to = water->transform().position() - stand;
  // A heading of 0 looks along +z, so water due +x gives 90 degrees.
  PlaceAt(stand, glm::degrees(std::atan2(to.x, to.z)));
  tw.Advance(0.5);
  // Starting out of reach proves that the walk is what brings up the button.
  ASSERT_FALSE(EatButtonShown()) << "nothing to eat or drink yet";
  int frames = 0;
  for (; frames < 240 && !EatButtonShown(); ++frames) {
    Steer(water->transform().position());
    tw.Frames(1);
  }
  wk::Input::Reset();
  ASSERT_TRUE(EatButtonShown()) << "walked up to " << GetParam() << " and no button showed";
  tw.Frames(2);
  // Energy starts low so that the drink has room to raise it.
  player->Stats()->SetCurrentValue(StatType::energy, 10);
  ASSERT_TRUE(tw.world().GetService<wk::UiService>()->ClickButton("HUD/EatButton"));
  EXPECT_GT(Energy(), 10) << "the button did not drink " << GetParam();
  EXPECT_TRUE(EatButtonShown()) << "the drink button stays for another sip";
}

// Tests are named by index because a path's slashes are not allowed in a test name.
INSTANTIATE_TEST_SUITE_P(EachSource, Drink, ::testing::ValuesIn(WaterSources()),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
