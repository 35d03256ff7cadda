#pragma once
// Steady play as the allocation tests drive it: the stick a player would hold, a warm-up, then a
// count of heap allocations frame by frame. Includes the counting allocator, so only the one file
// of a test program that counts may include it.
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "support/CountAllocations.h"
#include "support/TestWorld.h"

namespace wildkin_testing {

// What a player does in free play, a second each in turn: walk, turn while walking, stand still.
inline void Steer(int second) {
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

// Plays `seconds` of steered frames at 60 per second.
inline void SteerFor(TestWorld& tw, int seconds) {
  for (int s = 0; s < seconds; ++s) {
    Steer(s);
    tw.Frames(60);
  }
}

struct CountedFrames {
  long total = 0;
  std::string frames;  // the numbers of the frames that allocated, for the failure message
};

// Counts the heap allocations of `seconds` of steered frames, one frame at a time.
inline CountedFrames CountSteadyFrames(TestWorld& tw, int seconds) {
  std::vector<int> allocating;  // reserved first: the counting must not count itself
  allocating.reserve(400);
  const long before = g_allocations.load();
  for (int s = 0; s < seconds; ++s) {
    Steer(s);
    for (int f = 0; f < 60; ++f) {
      const long at = g_allocations.load();
      tw.Frames(1);
      if (g_allocations.load() != at && allocating.size() < allocating.capacity())
        allocating.push_back(s * 60 + f);
    }
  }
  CountedFrames out;
  out.total = g_allocations.load() - before;
  for (int f : allocating) out.frames += " " + std::to_string(f);
  return out;
}

}  // namespace wildkin_testing
