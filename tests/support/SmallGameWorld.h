#pragma once
// What the small game scenes of the game folders' tests share: flat ground and a player with a
// head as the first entities of the scene, and a fixture that starts and ends every test with a
// fresh progression store, no input held and the time scale at 1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/core/Event.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "support/TestWorld.h"

namespace wildkin_testing {

// 2 km of flat ground on layer 12, and the player (layer 8, a kinematic capsule, its head 0.7 up
// and 0.5 ahead). Root entities of a scene, without a trailing comma.
inline constexpr std::string_view kGroundAndPlayer = R"JSON(
    {"name": "Ground", "layer": 12, "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [2000, 1, 2000]}]},
    {"name": "Player", "tag": "Player", "layer": 8,
     "components": [{"type": "Rigidbody", "is_kinematic": true},
                    {"type": "CapsuleCollider", "center": [0, 0.5, 0], "radius": 0.4, "height": 1},
                    {"type": "PlayerController", "head": "Player/Head"}],
     "children": [{"name": "Head", "position": [0, 0.7, 0.5]}]})JSON";

// A scene of the ground and the player followed by `rest`: more root entities, leading comma
// included.
inline std::string SmallGameScene(std::string_view rest) {
  std::string s = R"JSON({"entities": [)JSON";
  s.append(kGroundAndPlayer);
  s.append(rest);
  s.append("\n  ]}");
  return s;
}

// The world itself is the test's to make (`tw`); handlers the test subscribes go in `subs`.
class SmallGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStaticData();
    wk::Input::Reset();
    StaticData::MissionLevel = 0;
  }
  void TearDown() override {
    subs.Clear();
    tw.reset();
    wk::Input::Reset();
    wk::Time::SetScale(1);
    ResetStaticData();
  }

  wk::Connections subs;
  std::unique_ptr<TestWorld> tw;
};

}  // namespace wildkin_testing
