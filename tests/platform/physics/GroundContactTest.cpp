// The ground's closed-form contact for spheres and capsules.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/core/Random.h"
#include "platform/physics/GroundContact.h"
#include "platform/physics/GroundShape.h"

namespace {

using wk::detail::GroundShape;

constexpr int kGrid = 9;                         // points a side, 1 m apart, centred on the origin
constexpr float kRadius = 0.45f, kHalf = 0.75f;  // an animal's capsule, lying along z

TEST(GroundShapeNear, OneWalkForSeveralCentresGivesWhatEachWalkGives) {
  wk::Random::Seed(7);
  std::vector<float> heights;
  for (int i = 0; i < kGrid * kGrid; ++i) heights.push_back(wk::Random::Range(-1.0f, 1.0f));
  GroundShape shape(kGrid, kGrid, heights.data(), -1.0f, 1.0f, 1, false);
  shape.setLocalScaling(btVector3(1.5f, 1, 1.5f));
  int found_some = 0;
  for (int trial = 0; trial < 200; ++trial) {
    btVector3 centres[3];
    const btVector3 base(wk::Random::Range(-7.0f, 7.0f), wk::Random::Range(-1.5f, 1.5f),
                         wk::Random::Range(-7.0f, 7.0f));
    const btVector3 along(wk::Random::Range(-1.0f, 1.0f), 0, wk::Random::Range(-1.0f, 1.0f));
    for (int i = 0; i < 3; ++i) centres[i] = base + along * float(i - 1);
    btVector3 nearest[3];
    bool found[3];
    shape.NearestOfEach(centres, 3, 0.6f, nearest, found);
    for (int i = 0; i < 3; ++i) {
      btVector3 alone;
      const bool hit = shape.Nearest(centres[i], 0.6f, alone);
      ASSERT_EQ(found[i], hit) << trial << " " << i;
      if (hit) {
        ++found_some;
        EXPECT_EQ(nearest[i], alone) << trial << " " << i;
      }
    }
  }
  EXPECT_GT(found_some, 50);
  // Centres that are not finite, or off the grid, find nothing.
  btVector3 bad[2] = {btVector3(NAN, 0, 0), btVector3(100, 0, 100)};
  btVector3 nearest[2];
  bool found[2] = {true, true};
  shape.NearestOfEach(bad, 2, 0.6f, nearest, found);
  EXPECT_FALSE(found[0]);
  EXPECT_FALSE(found[1]);
}

}  // namespace
