// A body switched between dynamic and kinematic: the switch takes nothing from the heap (ours
// or Bullet's), and the body then behaves as one that was loaded as what it has become.
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "PhysicsTestSupport.h"
#include "support/CountAllocations.h"

namespace {

using namespace physics_test;
using wk::Vec3;

// Bullet takes its memory through its own allocator, not operator new.
std::atomic<long> g_bullet_allocations{0};
void* CountingBulletAlloc(size_t size) {
  g_bullet_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}

struct CountBulletAllocations {
  CountBulletAllocations() { btAlignedAllocSetCustom(CountingBulletAlloc, std::free); }
  ~CountBulletAllocations() { btAlignedAllocSetCustom(nullptr, nullptr); }
};

// A floor whose top is at y = 0, a 2 m trigger zone standing on it at x = 4 and a 1 m box body.
std::string Scene(bool kinematic, float y, bool recorders) {
  const std::string rec = recorders ? R"(, {"type": "ContactRecorder"})" : "";
  return R"({"entities": [
      {"name": "Floor", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "size": [40, 1, 40]})" +
         rec + R"(]},
      {"name": "Zone", "position": [4, 1, 0],
       "components": [{"type": "BoxCollider", "is_trigger": true, "size": [2, 2, 2]})" +
         rec + R"(]},
      {"name": "Box", "position": [0, )" +
         std::to_string(y) + R"(, 0],
       "components": [{"type": "Rigidbody", "is_kinematic": )" +
         (kinematic ? "true" : "false") + R"(}, {"type": "BoxCollider"})" + rec + "]}]}";
}

class KinematicSwitch : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestTypes(); }
};

// An animal on flat ground with its searcher trigger, a berry trigger in reach: carried by code
// for a few steps, then walking as a body again, over and over.
TEST_F(KinematicSwitch, BackAndForthAllocatesNothing) {
  TestWorld tw;
  tw.Load(R"({"entities": [
    {"name": "Ground", "layer": 12, "components": [
       {"type": "TerrainCollider", "columns": 17, "rows": 17, "cell_size": 2, "amplitude": 0}]},
    {"name": "Berry", "position": [1.5, 0.5, 0],
     "components": [{"type": "SphereCollider", "is_trigger": true, "radius": 0.5}]},
    {"name": "Animal", "layer": 9, "position": [0, 1.01, 0],
     "components": [{"type": "Rigidbody", "freeze_rotation_x": true, "freeze_rotation_y": true,
                     "freeze_rotation_z": true},
                    {"type": "CapsuleCollider", "radius": 0.5, "height": 2}],
     "children": [{"name": "Searcher", "layer": 11, "components": [
        {"type": "SphereCollider", "is_trigger": true, "radius": 3}]}]}]})");
  wk::Entity* animal = tw.Find("Animal");
  auto* rb = animal->GetComponent<wk::Rigidbody>();
  tw.Frames(30, kStep);
  float x = 0;
  auto round_trip = [&](int n) {
    for (int k = 0; k < n; ++k) {
      rb->set_is_kinematic(true);
      for (int i = 0; i < 3; ++i) {
        x += 0.05f;
        rb->MovePosition({x, 1, 0});
        tw.Frames(1, kStep);
      }
      rb->set_is_kinematic(false);
      rb->set_velocity({2.5f, 0, 0});
      tw.Frames(2, kStep);
      x = animal->transform().position().x;
    }
  };
  round_trip(3);  // warm: lists and pools reach the room they need
  {
    CountBulletAllocations count;
    const long ours = g_allocations.load(), bullets = g_bullet_allocations.load();
    round_trip(20);
    EXPECT_EQ(g_allocations.load() - ours, 0) << "operator new";
    EXPECT_EQ(g_bullet_allocations.load() - bullets, 0) << "Bullet's allocator";
  }
  EXPECT_GT(x, 4);
  // A body again, it stands on the ground it met while it was carried.
  rb->set_velocity({0, 0, 0});
  tw.Frames(100, kStep);
  EXPECT_NEAR(animal->transform().position().y, 1, 0.02f);
  EXPECT_LT(glm::length(rb->velocity()), 0.05f);
}

struct SwitchCase {
  const char* name;
  bool starts_kinematic;
  int switches;  // made before the first step, each the other way
  bool kinematic() const { return starts_kinematic != (switches % 2 == 1); }
};

class KinematicSwitches : public ::testing::TestWithParam<SwitchCase> {
 protected:
  void SetUp() override { RegisterTestTypes(); }
};

// What the box does for 90 steps from 3 m up: a dynamic one falls onto the floor; a kinematic one
// is sent through the zone by code. Its height each step and what it heard.
struct Track {
  std::vector<float> x, y;
  std::vector<std::string> events;
};

Track Play(TestWorld& tw, bool kinematic) {
  wk::Entity* box = tw.Find("Box");
  auto* rb = box->GetComponent<wk::Rigidbody>();
  Track run;
  for (int k = 1; k <= 90; ++k) {
    if (kinematic) rb->MovePosition({0.1f * float(k), 3 - 0.025f * float(k), 0});
    tw.Frames(1, kStep);
    run.x.push_back(box->transform().position().x);
    run.y.push_back(box->transform().position().y);
  }
  run.events = box->GetComponent<ContactRecorder>()->events;
  return run;
}

TEST_P(KinematicSwitches, TheBodyActsAsOneLoadedThatWay) {
  const SwitchCase& c = GetParam();
  Track got, want;
  {
    TestWorld switched;
    switched.Load(Scene(c.starts_kinematic, 3, true));
    auto* rb = switched.Find("Box")->GetComponent<wk::Rigidbody>();
    bool k = c.starts_kinematic;
    for (int i = 0; i < c.switches; ++i) rb->set_is_kinematic(k = !k);
    ASSERT_EQ(rb->is_kinematic, c.kinematic());
    got = Play(switched, c.kinematic());
  }
  {
    TestWorld loaded;
    loaded.Load(Scene(c.kinematic(), 3, true));
    want = Play(loaded, c.kinematic());
  }
  ASSERT_EQ(got.y.size(), want.y.size());
  for (size_t i = 0; i < got.y.size(); ++i) {
    EXPECT_FLOAT_EQ(got.x[i], want.x[i]) << "step " << i + 1;
    EXPECT_FLOAT_EQ(got.y[i], want.y[i]) << "step " << i + 1;
  }
  EXPECT_EQ(got.events, want.events);
  if (c.kinematic()) {
    // Follows its moves, through the zone, over the floor it does not collide with.
    EXPECT_NEAR(got.x.back(), 9, 1e-4);
    EXPECT_NEAR(got.y.back(), 0.75f, 1e-4);
    EXPECT_EQ(std::count(got.events.begin(), got.events.end(), "enter Zone"), 1);
    EXPECT_EQ(std::count(got.events.begin(), got.events.end(), "exit Zone"), 1);
    EXPECT_EQ(std::count(got.events.begin(), got.events.end(), "hit Floor"), 0);
  } else {
    // Falls and lands.
    EXPECT_NEAR(got.y.back(), 0.5f, 0.02f);
    EXPECT_EQ(std::count(got.events.begin(), got.events.end(), "hit Floor"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KinematicSwitches,
    ::testing::Values(SwitchCase{"Dynamic", false, 0}, SwitchCase{"DynamicThereAndBack", false, 2},
                      SwitchCase{"DynamicToKinematic", false, 1}, SwitchCase{"Kinematic", true, 0},
                      SwitchCase{"KinematicToDynamic", true, 1},
                      SwitchCase{"KinematicThereAndBackTwice", true, 4}),
    [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

}  // namespace
