// Steady play of the "game" scene touches no heap: a frame that allocates is a frame whose cost
// grows with whatever the game adds (routines, popups, animals, missions). This counts, it does
// not time. When it fails, the message names the frames that allocated: run the scene under a
// debugger with a breakpoint in operator new after the warm-up to see who.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/input/Input.h"
#include "support/CountAllocations.h"
#include "support/TestWorld.h"

namespace {

// What a player does in free play, a second each in turn: walk, turn while walking, stand still.
void Steer(int second) {
  switch (second % 3) {
    case 0:
      wk::Input::InjectAxis("Vertical", 1);
      wk::Input::InjectAxis("Horizontal", 0);
      break;
    case 1:
      wk::Input::InjectAxis("Horizontal", 0.5f);
      break;
    default:
      wk::Input::InjectAxis("Vertical", 0);
      wk::Input::InjectAxis("Horizontal", 0);
      break;
  }
}

TEST(SteadyPlay, FramesOfTheGameSceneAllocateNothing) {
  wildkin_testing::ResetStaticData();
  wk::Input::Reset();
  StaticData::MissionLevel = 0;
  TestWorld tw;
  ASSERT_TRUE(tw.world().LoadSceneNow("game").ok());
  // Warm-up: pools, lists and caches grow to the size steady play needs, and the spawn
  // controller fills the world around the player (its cycle waits out/max seconds per animal).
  for (int s = 0; s < 30; ++s) {
    Steer(s);
    tw.Frames(60);
  }

  std::vector<int> allocating;  // reserved first: the counting must not count itself
  allocating.reserve(400);
  const long before = g_allocations.load();
  for (int s = 0; s < 6; ++s) {
    Steer(s);
    for (int f = 0; f < 60; ++f) {
      const long at = g_allocations.load();
      tw.Frames(1);
      if (g_allocations.load() != at && allocating.size() < allocating.capacity())
        allocating.push_back(s * 60 + f);
    }
  }
  const long total = g_allocations.load() - before;
  std::string frames;
  for (int f : allocating) frames += " " + std::to_string(f);
  EXPECT_EQ(total, 0) << "heap allocations in 360 frames of steady play; frames:" << frames;
  wk::Input::Reset();
  wildkin_testing::ResetStaticData();
}

}  // namespace
