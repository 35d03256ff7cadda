#include <gtest/gtest.h>

#include "platform/graphics/RenderScale.h"

namespace {

using wk::RenderScaleGovernor;

struct ParseCase {
  const char* text;
  int setting;
};

class RenderScaleText : public testing::TestWithParam<ParseCase> {};

TEST_P(RenderScaleText, ReadsAutoOrAPercentInRange) {
  EXPECT_EQ(wk::ParseRenderScale(GetParam().text), GetParam().setting) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    All, RenderScaleText,
    testing::Values(ParseCase{"auto", wk::kRenderScaleAuto},
                    ParseCase{"AUTO", wk::kRenderScaleAuto}, ParseCase{"", wk::kRenderScaleAuto},
                    ParseCase{"0", wk::kRenderScaleAuto}, ParseCase{"-20", wk::kRenderScaleAuto},
                    ParseCase{"half", wk::kRenderScaleAuto}, ParseCase{"75%", wk::kRenderScaleAuto},
                    ParseCase{"75", 75}, ParseCase{" 80 ", 80}, ParseCase{"30", 50},
                    ParseCase{"150", 100}));

TEST(RenderScale, KnowsTheSoftwareRenderers) {
  EXPECT_TRUE(wk::IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(wk::IsSoftwareRenderer("softpipe"));
  EXPECT_TRUE(wk::IsSoftwareRenderer("Google SwiftShader"));
  EXPECT_FALSE(wk::IsSoftwareRenderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
  EXPECT_FALSE(wk::IsSoftwareRenderer("NVIDIA GeForce GTX 1060/PCIe/SSE2"));
  EXPECT_FALSE(wk::IsSoftwareRenderer(""));
}

// Feeds `frames` frames of `ms` each and returns the percent after them.
int Feed(RenderScaleGovernor& g, int frames, double ms) {
  for (int i = 0; i < frames; ++i) g.Observe(ms);
  return g.percent();
}

TEST(RenderScale, AFixedSettingOrAGraphicsCardNeverAdapts) {
  RenderScaleGovernor fixed;
  fixed.Configure(70, true);
  EXPECT_FALSE(fixed.adaptive());
  EXPECT_EQ(Feed(fixed, 300, 40.0), 70);
  EXPECT_EQ(Feed(fixed, 300, 2.0), 70);

  RenderScaleGovernor card;
  card.Configure(wk::kRenderScaleAuto, false);
  EXPECT_FALSE(card.adaptive());
  EXPECT_EQ(Feed(card, 300, 40.0), 100);
}

TEST(RenderScale, AutoOnSoftwareClimbsWithHeadroomAndFallsWhenSlow) {
  RenderScaleGovernor g;
  g.Configure(wk::kRenderScaleAuto, true);
  EXPECT_TRUE(g.adaptive());
  EXPECT_EQ(g.percent(), wk::kRenderPercentMin);
  // One step per window of frames, never past the ends.
  EXPECT_EQ(Feed(g, RenderScaleGovernor::kWindow, 8.0), 60);
  EXPECT_EQ(Feed(g, 10 * RenderScaleGovernor::kWindow, 8.0), 100);
  // Frames near the budget hold the size where it is.
  EXPECT_EQ(Feed(g, 10 * RenderScaleGovernor::kWindow, 16.0), 100);
  EXPECT_EQ(Feed(g, RenderScaleGovernor::kWindow, 25.0), 90);
  EXPECT_EQ(Feed(g, 10 * RenderScaleGovernor::kWindow, 25.0), 50);
}

TEST(RenderScale, OneStallOrAPauseDoesNotMoveIt) {
  RenderScaleGovernor g;
  g.Configure(wk::kRenderScaleAuto, true);
  Feed(g, 2 * RenderScaleGovernor::kWindow, 8.0);
  ASSERT_EQ(g.percent(), 70);
  // Steady frames just over what a step up allows, with a few long ones among them.
  for (int i = 0; i < 3 * RenderScaleGovernor::kWindow; ++i) g.Observe(i % 10 == 0 ? 60.0 : 14.0);
  EXPECT_EQ(g.percent(), 70);
  // Frames of a second (the window was hidden, a scene loaded) are not counted at all.
  EXPECT_EQ(Feed(g, 5 * RenderScaleGovernor::kWindow, 1000.0), 70);
}

TEST(RenderScale, AStepUpThatWasTooMuchIsNotTriedAgainAtOnce) {
  RenderScaleGovernor g;
  g.Configure(wk::kRenderScaleAuto, true);
  ASSERT_EQ(Feed(g, RenderScaleGovernor::kWindow, 10.0), 60);
  // At 60 % the frames are over the budget: back to 50, and there it stays for a while even
  // though 50 % has headroom again, instead of going up and down every half second.
  ASSERT_EQ(Feed(g, RenderScaleGovernor::kWindow, 20.0), 50);
  EXPECT_EQ(Feed(g, 10 * RenderScaleGovernor::kWindow, 10.0), 50);
  // Later it tries again, a step at a time.
  EXPECT_EQ(Feed(g, 10 * RenderScaleGovernor::kWindow, 10.0), 60);
  EXPECT_EQ(Feed(g, RenderScaleGovernor::kWindow, 10.0), 70);
}

}  // namespace
