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
#include "support/SteadyPlay.h"
#include "support/TestWorld.h"

namespace {

TEST(SteadyPlay, FramesOfTheGameSceneAllocateNothing) {
  wildkin_testing::ResetStaticData();
  wk::Input::Reset();
  StaticData::MissionLevel = 0;
  TestWorld tw;
  ASSERT_TRUE(tw.world().LoadSceneNow("game").ok());
  // Warm-up: pools, lists and caches grow to the size steady play needs, and the spawn
  // controller fills the world around the player (its cycle waits out/max seconds per animal).
  wildkin_testing::SteerFor(tw, 30);

  const wildkin_testing::CountedFrames counted = wildkin_testing::CountSteadyFrames(tw, 6);
  EXPECT_EQ(counted.total, 0) << "heap allocations in 360 frames of steady play; frames:"
                              << counted.frames;
  wk::Input::Reset();
  wildkin_testing::ResetStaticData();
}

}  // namespace
