/*
 * Checks that a measured frame time is passed on unchanged when ordinary, raised to zero when
 * negative and cut to kMaxDelta when too long.
 */
#include <gtest/gtest.h>

#include "platform/window/FrameDelta.h"

namespace {

struct DeltaCase {
  double seconds;
  float told;
};

class FrameDeltaTest : public testing::TestWithParam<DeltaCase> {};

TEST_P(FrameDeltaTest, ClampsBetweenZeroAndTheLongestFrame) {
  EXPECT_FLOAT_EQ(wk::ClampFrameDelta(GetParam().seconds), GetParam().told);
}

// Since 0.1 is already cut, kMaxDelta can be at most 0.1 seconds.
INSTANTIATE_TEST_SUITE_P(Deltas, FrameDeltaTest,
                         testing::Values(DeltaCase{1.0 / 60, 1.0f / 60}, DeltaCase{0, 0},
                                         DeltaCase{-0.02, 0},  // a clock that stepped back
                                         DeltaCase{0.1, wk::kMaxDelta},
                                         DeltaCase{3.5, wk::kMaxDelta}));  // a stall

}  // namespace
