// The ground's closed-form contact for spheres and capsules, read straight from the manifold it
// fills: flat ground, a slope, a crest, a valley and a step, under a capsule that may turn and
// one that cannot.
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

// A small world of one ground and one capsule body, enough for a pass of the narrow phase.
struct Rig {
  std::vector<float> heights;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  wk::detail::GroundContactCreate ground_contact;
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::unique_ptr<GroundShape> shape;
  btCollisionObject ground;
  btCapsuleShapeZ capsule{kRadius, 2 * kHalf};
  std::unique_ptr<btRigidBody> body;

  Rig(const std::function<float(float x, float z)>& h, const btVector3& at, bool can_turn) {
    wk::detail::RegisterGroundContact(dispatcher, ground_contact);
    for (int j = 0; j < kGrid; ++j)
      for (int i = 0; i < kGrid; ++i)
        heights.push_back(h(float(i - kGrid / 2), float(j - kGrid / 2)));
    auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    shape = std::make_unique<GroundShape>(kGrid, kGrid, heights.data(), *lo,
                                          *hi - *lo < 1e-3f ? *lo + 1e-3f : *hi, 1, false);
    ground.setCollisionShape(shape.get());
    ground.setWorldTransform(btTransform(
        btQuaternion::getIdentity(), btVector3(0, (*lo + std::max(*hi, *lo + 1e-3f)) * 0.5f, 0)));
    world.addCollisionObject(&ground);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &capsule, btVector3(1, 1, 1));
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
    body = std::make_unique<btRigidBody>(info);
    if (!can_turn) body->setAngularFactor(btVector3(0, 0, 0));
    world.addCollisionObject(body.get());
    world.performDiscreteCollisionDetection();
  }
  ~Rig() {
    world.removeCollisionObject(body.get());
    world.removeCollisionObject(&ground);
  }

  // The contact points, normal from the ground towards the capsule.
  struct Point {
    btVector3 normal, on_capsule;
    float depth;
  };
  float threshold = 0;  // the manifold's contact breaking threshold
  std::vector<Point> Points() {
    std::vector<Point> out;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
      const btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(m);
      threshold = pm->getContactBreakingThreshold();
      const bool capsule_first = pm->getBody0() == body.get();
      for (int k = 0; k < pm->getNumContacts(); ++k) {
        const btManifoldPoint& p = pm->getContactPoint(k);
        const btVector3 n = capsule_first ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
        out.push_back({n, capsule_first ? p.getPositionWorldOnA() : p.getPositionWorldOnB(),
                       p.getDistance()});
      }
    }
    return out;
  }
};

struct Footing {
  const char* name;
  std::function<float(float x, float z)> height;
  float lift;    // the capsule's centre above the highest height the function gives under a sphere
  int touching;  // spheres that touch
  bool level;    // the one point of a body that cannot turn pushes straight up
};

void PrintTo(const Footing& f, std::ostream* os) {
  *os << f.name;
}

class OnePoint : public ::testing::TestWithParam<Footing> {};

TEST_P(OnePoint, ABodyThatCannotTurnStandsOnTheDeepestPointAlongTheTouchingNormals) {
  const Footing& f = GetParam();
  const float x = 0.3f;
  float top = -1e9f;
  for (float dz : {-kHalf, 0.0f, kHalf}) top = std::max(top, f.height(x, dz));
  const btVector3 at(x, top + f.lift, 0);

  Rig turning(f.height, at, true);
  const auto free = turning.Points();
  ASSERT_EQ(int(free.size()), f.touching) << f.name;
  Rig frozen(f.height, at, false);
  const auto one = frozen.Points();
  ASSERT_EQ(one.size(), 1u) << f.name;

  float deepest = 1e9f;
  btVector3 expected(0, 0, 0);
  for (const auto& p : free) deepest = std::min(deepest, p.depth);
  const float threshold = frozen.threshold;
  ASSERT_GT(threshold, 0.0f);
  for (const auto& p : free) expected += p.normal * (threshold - p.depth + 1e-4f);
  expected.normalize();
  EXPECT_FLOAT_EQ(one[0].depth, deepest) << f.name;
  EXPECT_NEAR(one[0].normal.dot(expected), 1.0f, 1e-3f) << f.name;
  if (f.level) {
    EXPECT_NEAR(one[0].normal.y(), 1.0f, 1e-4f) << f.name;
  }
  // The point lies on the capsule's hull, along the normal from a sphere's centre.
  bool on_hull = false;
  for (float dz : {-kHalf, 0.0f, kHalf}) {
    const btVector3 centre = at + btVector3(0, 0, dz);
    on_hull |= (one[0].on_capsule - (centre - one[0].normal * kRadius)).length() < 1e-4f;
  }
  EXPECT_TRUE(on_hull) << f.name;
}

INSTANTIATE_TEST_SUITE_P(
    Grounds, OnePoint,
    ::testing::Values(
        Footing{"flat", [](float, float) { return 0.0f; }, kRadius - 0.01f, 3, true},
        // 0.3 rise per metre across the capsule: all three spheres touch the same plane.
        Footing{"slope", [](float x, float) { return 0.3f * x; }, 0.46f, 3, false},
        // A ridge across the capsule's middle: only the middle sphere reaches it.
        Footing{"crest", [](float, float z) { return -0.4f * std::abs(z); }, kRadius - 0.02f, 1,
                true},
        // A hollow: the ends rest on its sides, the middle hangs free; the sides' pushes meet up.
        Footing{"valley", [](float, float z) { return 0.4f * std::abs(z); }, kRadius - 0.02f, 2,
                true},
        // A step up ahead (the grid rises 0.4 from z = 0 to z = 1): the back and middle spheres
        // stand on the level, the front one has walked into the rise.
        Footing{"step", [](float, float z) { return z >= 1 ? 0.4f : 0.0f; }, kRadius - 0.01f, 3,
                false}),
    [](const auto& info) { return std::string(info.param.name); });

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
