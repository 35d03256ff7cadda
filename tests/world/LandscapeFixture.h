#pragma once
// The "game" scene as it ships, in free play at player level 1, for tests of its landscape.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/ui/UiService.h"
#include "player/Food.h"
#include "player/PlayerController.h"
#include "support/TestWorld.h"

namespace landscape_test {

// The sanitizer build runs the long walks for a tenth of their time: they check the content, and
// the optimised build runs them in full.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kTimeScale = 0.1;
#else
constexpr double kTimeScale = 1.0;
#endif

// The walkable area the generator fences in (tools/worldgen/WorldGen.h).
constexpr float kEast = 454, kWest = -438, kNorth = 486, kSouth = -454;

inline std::vector<std::string> WaterSources() {
  std::vector<std::string> paths = {"World/Pond", "World/Trough", "World/Landmarks/Cave/Spring"};
  const auto j = nlohmann::json::parse(ReadContent("templates/world/water.json"), nullptr, false);
  if (j.is_discarded()) return paths;
  for (const auto& e : j["entity"]["children"])
    paths.push_back("World/Water/" + e["name"].get<std::string>());
  return paths;
}

inline bool IsWater(const Food& f) {
  return f.TypeOfFood() == FoodType::WaterSingle || f.TypeOfFood() == FoodType::WaterEndless;
}

// Free play at player level 1, in the "game" scene as it ships.
class Landscape : public ::testing::Test {
 protected:
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    wk::Input::Reset();
    StaticData::MissionLevel = 0;
    const std::string text = ReadContent("scenes/game.json");
    ASSERT_FALSE(text.empty());
    tw.Load(text, "game");
    wk::Entity* e = tw.Find("World/Player");
    ASSERT_NE(e, nullptr);
    player = e->GetComponent<PlayerController>();
    ASSERT_NE(player, nullptr);
    ground = &tw.Find("World/Ground")->GetComponent<wk::TerrainCollider>()->heightfield();
    tw.Advance(0.5);
  }
  void TearDown() override {
    wk::Input::Reset();
    wk::Time::SetScale(1);
    wildkin_testing::ResetStaticData();
  }

  float GroundAt(const wk::Vec3& p) const { return ground->HeightAt(p.x, p.z); }
  void Face(float yaw_degrees) {
    player->transform().set_rotation(glm::angleAxis(glm::radians(yaw_degrees), wk::kUp));
  }
  void PlaceAt(const wk::Vec3& p, float yaw_degrees) {
    player->transform().set_position({p.x, GroundAt(p) + 0.2f, p.z});
    Face(yaw_degrees);
    if (wk::Rigidbody* rb = player->rb()) rb->set_velocity(wk::Vec3(0));
  }
  bool EatButtonShown() { return tw.Find("HUD/EatButton")->active_self(); }
  int Energy() { return player->Stats()->GetCurrentValue(StatType::energy); }

  // Turns toward `target` as a player would with the stick, walking all the while.
  void Steer(const wk::Vec3& target) {
    const wk::Vec3 to = target - player->position();
    const wk::Vec3 fwd = player->transform().forward();
    const float cross = fwd.z * to.x - fwd.x * to.z, dot = fwd.x * to.x + fwd.z * to.z;
    const float angle = glm::degrees(std::atan2(cross, dot));
    wk::Input::InjectAxis("Horizontal", std::clamp(angle / 20.0f, -1.0f, 1.0f));
    wk::Input::InjectAxis("Vertical", std::abs(angle) > 100 ? 0.3f : 1.0f);
  }

  TestWorld tw;
  PlayerController* player = nullptr;
  const wk::Heightfield* ground = nullptr;
};

}  // namespace landscape_test
