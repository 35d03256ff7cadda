// Fifty capsules tumbling over generated hills through ten trigger boxes for 200 s of game time,
// nudged by seeded impulses: nothing becomes NaN, nothing sinks into the ground, and every
// trigger's enters and exits match what a containment check of our own sees each step.
//
// The contacts of a step are those of the poses the step started from, which are the poses a
// FixedUpdate sees. Within 5 cm of touching, Bullet's rounded box edges and its tolerances may
// answer either way; outside that band the answer must match ours exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_map>

#include "PhysicsTestSupport.h"
#include "platform/core/Random.h"

namespace {

using namespace physics_test;
using wk::Vec3;

constexpr int kCapsules = 50;
constexpr int kTriggers = 10;
constexpr float kRadius = 0.5f;
constexpr float kHalfSegment = 0.5f;  // height 2: caps' centres 1 m apart
constexpr float kBand = 0.05f;
const Vec3 kBoxHalf{4, 3, 4};

enum class Geo { Outside, Inside, Unsure };

struct Pair {
  bool inside = false;  // as the callbacks say
  int enters = 0, exits = 0, stays = 0;
  int bad_order = 0;    // an enter while inside, an exit or a stay while outside
  bool own = false;     // our own state: the geometry, or the callbacks' state inside the band
  bool strict = false;  // our own state with hysteresis only
  int own_crossings = 0, strict_crossings = 0;
  Geo geo = Geo::Outside;
};

struct Soak;
Soak* g_soak = nullptr;

// Lives on each trigger box and keeps the books of its pairs.
struct TriggerBook : wk::Component {
  int trigger = 0;
  void OnTriggerEnter(wk::Collider& o) override;
  void OnTriggerStay(wk::Collider& o) override;
  void OnTriggerExit(wk::Collider& o) override;
};

// Runs first in every step: checks the last step's contacts, measures, nudges.
struct SoakProbe : wk::Component {
  void FixedUpdate() override;
};

struct Soak {
  std::vector<wk::Entity*> capsules;
  std::vector<wk::Rigidbody*> bodies;
  std::vector<wk::Entity*> triggers;
  std::unordered_map<const wk::Collider*, int> index;
  Pair pairs[kTriggers][kCapsules];
  const wk::Heightfield* ground = nullptr;
  int steps = 0;
  int disagreements = 0;
  int capsule_side_events = 0;
  int nan_positions = 0;
  float deepest = 0;  // how far below radius-above-ground a capsule's centre got
  std::string first_problem;

  void Build(TestWorld& tw, uint64_t seed) {
    g_soak = this;
    wk::Random::Seed(seed);
    tw.Load(R"({"entities": [{"name": "Ground", "layer": 12,
        "components": [{"type": "TerrainCollider", "seed": 3, "flat_radius": 0}]}]})");
    ground = &Get<wk::TerrainCollider>(tw, "Ground")->heightfield();
    for (int t = 0; t < kTriggers; ++t) {
      const float a = float(t) / kTriggers * 6.2831853f;
      const float x = 22 * std::cos(a) + wk::Random::Range(-4.0f, 4.0f);
      const float z = 22 * std::sin(a) + wk::Random::Range(-4.0f, 4.0f);
      wk::Entity* e = tw.Create("Trigger" + std::to_string(t));
      e->transform().set_position({x, ground->HeightAt(x, z) + 1, z});
      auto* box = e->AddComponent<wk::BoxCollider>();
      box->is_trigger = true;
      box->size = kBoxHalf * 2.0f;
      e->AddComponent<TriggerBook>()->trigger = t;
      triggers.push_back(e);
    }
    for (int i = 0; i < kCapsules; ++i) {
      const float x = float(i % 10) * 5 - 22.5f, z = float(i / 10) * 5 - 10;
      wk::Entity* e = tw.Create("Capsule" + std::to_string(i));
      e->transform().set_position({x, ground->HeightAt(x, z) + 2, z});
      e->transform().set_euler_angles({wk::Random::Range(0.0f, 90.0f), 0, 0});
      bodies.push_back(e->AddComponent<wk::Rigidbody>());
      auto* cap = e->AddComponent<wk::CapsuleCollider>();
      cap->radius = kRadius;
      cap->height = 2 * (kRadius + kHalfSegment);
      e->AddComponent<ContactRecorder>()->on_event = [this](const std::string& what,
                                                            wk::Collider&) {
        if (what != "hit") ++capsule_side_events;
      };
      index[cap] = i;
      capsules.push_back(e);
    }
    tw.Create("Probe")->AddComponent<SoakProbe>();
  }

  Geo Measure(const wk::Entity& capsule, const wk::Entity& trigger) const {
    const Vec3 c = capsule.transform().position();
    const Vec3 b = trigger.transform().position();
    const Vec3 axis = capsule.transform().up() * kHalfSegment;
    // Far apart either way: no need to look closer.
    const Vec3 gap = glm::max(glm::abs(c - b) - kBoxHalf, Vec3(0));
    if (glm::length(gap) > kHalfSegment + kRadius + kBand) return Geo::Outside;
    auto dist = [&](float t) {
      const Vec3 p = c + axis * t;
      return glm::length(p - glm::clamp(p, b - kBoxHalf, b + kBoxHalf));
    };
    // The distance from a segment to a box is convex along the segment.
    float lo = -1, hi = 1;
    for (int k = 0; k < 60; ++k) {
      const float m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      if (dist(m1) < dist(m2))
        hi = m2;
      else
        lo = m1;
    }
    const float d = std::min({dist(lo), dist(-1), dist(1)});
    if (d < kRadius - kBand) return Geo::Inside;
    if (d > kRadius + kBand) return Geo::Outside;
    return Geo::Unsure;
  }

  void Problem(const std::string& what) {
    if (first_problem.empty()) first_problem = "step " + std::to_string(steps) + ": " + what;
  }

  // The callbacks of the step before must agree with what we measured before it.
  void Check() {
    for (int t = 0; t < kTriggers; ++t)
      for (int i = 0; i < kCapsules; ++i) {
        Pair& p = pairs[t][i];
        if ((p.geo == Geo::Inside && !p.inside) || (p.geo == Geo::Outside && p.inside)) {
          ++disagreements;
          Problem("capsule " + std::to_string(i) + " and trigger " + std::to_string(t) +
                  (p.inside ? " touch, but are apart" : " are apart, but overlap"));
        }
        const bool own = p.geo == Geo::Unsure ? p.inside : p.geo == Geo::Inside;
        if (own && !p.own) ++p.own_crossings;
        p.own = own;
        if (p.geo != Geo::Unsure) {
          const bool strict = p.geo == Geo::Inside;
          if (strict && !p.strict) ++p.strict_crossings;
          p.strict = strict;
        }
      }
  }

  void Step() {
    if (steps > 0) Check();
    ++steps;
    for (int i = 0; i < kCapsules; ++i) {
      const Vec3 c = capsules[size_t(i)]->transform().position();
      if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
        ++nan_positions;
        Problem("capsule " + std::to_string(i) + " is not a number");
        continue;
      }
      // A resting capsule's centre is at least its radius above the ground below it.
      deepest = std::max(deepest, kRadius - (c.y - ground->HeightAt(c.x, c.z)));
      for (int t = 0; t < kTriggers; ++t)
        pairs[t][i].geo = Measure(*capsules[size_t(i)], *triggers[size_t(t)]);
      // A nudge now and then, with a pull back towards the middle for those that wander.
      if ((steps + i) % 25 == 0) {
        const wk::Vec2 d = wk::Random::InsideUnitCircle() * wk::Random::Range(2.0f, 6.0f);
        Vec3 j(d.x, wk::Random::Range(0.0f, 2.0f), d.y);
        if (glm::length(wk::Vec2(c.x, c.z)) > 40) j += glm::normalize(Vec3(-c.x, 0, -c.z)) * 6.0f;
        bodies[size_t(i)]->AddImpulse(j);
      }
    }
  }
};

void TriggerBook::OnTriggerEnter(wk::Collider& o) {
  Pair& p = g_soak->pairs[trigger][g_soak->index.at(&o)];
  if (p.inside) ++p.bad_order;
  p.inside = true;
  ++p.enters;
}
void TriggerBook::OnTriggerStay(wk::Collider& o) {
  Pair& p = g_soak->pairs[trigger][g_soak->index.at(&o)];
  if (!p.inside) ++p.bad_order;
  ++p.stays;
}
void TriggerBook::OnTriggerExit(wk::Collider& o) {
  Pair& p = g_soak->pairs[trigger][g_soak->index.at(&o)];
  if (!p.inside) ++p.bad_order;
  p.inside = false;
  ++p.exits;
}
void SoakProbe::FixedUpdate() {
  g_soak->Step();
}

class SoakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    wk::TypeRegistry::Get().Add<TriggerBook>("TriggerBook");
    wk::TypeRegistry::Get().Add<SoakProbe>("SoakProbe");
  }
  void TearDown() override { g_soak = nullptr; }
};

TEST_F(SoakTest, CapsulesOverHillsThroughTriggersFor10000Steps) {
  auto soak = std::make_unique<Soak>();  // outlives the world: its teardown still sends exits
  TestWorld tw;
  soak->Build(tw, 2024);
  tw.Frames(10000, kStep);
  soak->Check();

  EXPECT_EQ(Service(tw).step_count(), 10000);
  EXPECT_EQ(soak->nan_positions, 0);
  EXPECT_LT(soak->deepest, 0.1f) << "a capsule sank into the ground";
  EXPECT_EQ(soak->disagreements, 0) << soak->first_problem;
  int enters = 0, strict = 0, stays = 0, exits = 0;
  for (int t = 0; t < kTriggers; ++t) {
    int trigger_enters = 0, trigger_crossings = 0;
    for (int i = 0; i < kCapsules; ++i) {
      const Pair& p = soak->pairs[t][i];
      SCOPED_TRACE("trigger " + std::to_string(t) + ", capsule " + std::to_string(i));
      EXPECT_EQ(p.bad_order, 0);
      EXPECT_EQ(p.enters, p.exits + (p.inside ? 1 : 0));
      EXPECT_EQ(p.enters, p.own_crossings);
      // Grazing the band may add an enter and exit that the strict count does not see.
      EXPECT_GE(p.enters, p.strict_crossings);
      trigger_enters += p.enters;
      trigger_crossings += p.own_crossings;
      strict += p.strict_crossings;
      stays += p.stays;
      exits += p.exits;
    }
    EXPECT_EQ(trigger_enters, trigger_crossings) << "trigger " << t;
    enters += trigger_enters;
  }
  // The capsules' side hears the same contacts.
  EXPECT_EQ(soak->capsule_side_events, enters + stays + exits);
  // Enough happened for the test to mean something.
  EXPECT_GT(strict, 100);
  EXPECT_GE(enters, strict);
  std::cout << "[ soak     ] " << enters << " trigger enters (" << strict << " clear crossings), "
            << stays << " stays, deepest " << soak->deepest << " m\n";
}

TEST_F(SoakTest, SameSeedSameMotion) {
  std::vector<Vec3> runs[2];
  for (auto& out : runs) {
    auto soak = std::make_unique<Soak>();
    TestWorld tw;
    soak->Build(tw, 99);
    tw.Frames(300, kStep);
    for (wk::Entity* c : soak->capsules) out.push_back(c->transform().position());
  }
  ASSERT_EQ(runs[0].size(), size_t(kCapsules));
  for (int i = 0; i < kCapsules; ++i) EXPECT_EQ(runs[0][size_t(i)], runs[1][size_t(i)]) << i;
}

}  // namespace
