#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/ShadowSquare.h"

namespace {

using wk::ShadowSquare;
using wk::Vec3;

const Vec3 kSun = glm::normalize(Vec3(0.4f, -0.8f, 0.3f));
constexpr float kDistance = 40;
constexpr int kMapSize = 512;

ShadowSquare At(Vec3 eye, Vec3 forward = {0, 0, 1}, Vec3 sun = kSun) {
  return wk::ShadowSquareFor(eye, forward, sun, kDistance, kMapSize);
}

TEST(ShadowSquare, MovesInWholeTexels) {
  const float texel = kDistance / float(kMapSize);
  const ShadowSquare a = At({10, 2, 10});
  ASSERT_TRUE(a.valid);
  // A step much smaller than a texel mostly keeps the square where it was; where it moves, it
  // moves by whole texels, so the shadows' edges do not crawl.
  const ShadowSquare b = At({10.001f, 2, 10.001f});
  const Vec3 d = (b.centre - a.centre) / texel;
  EXPECT_NEAR(d.x, std::round(d.x), 1e-3f);
  EXPECT_NEAR(d.y, std::round(d.y), 1e-3f);
  EXPECT_LE(glm::length(Vec3(d.x, d.y, 0)), 1.5f);
  // The square lies ahead of the camera: a caster beside the eye is in it, one far behind is not.
  EXPECT_TRUE(wk::SphereInShadowSquare(a, {10, 0, 12}, 1, true));
  EXPECT_FALSE(wk::SphereInShadowSquare(a, {10, 0, -40}, 1, true));
}

TEST(ShadowSquare, NoSquareWithoutADistance) {
  EXPECT_FALSE(wk::ShadowSquareFor({0, 0, 0}, {0, 0, 1}, kSun, 0, kMapSize).valid);
  EXPECT_FALSE(wk::SphereInShadowSquare(ShadowSquare{}, {0, 0, 0}, 100, false));
  EXPECT_FALSE(wk::BoxInShadowSquare(ShadowSquare{}, Vec3(-100), Vec3(100)));
}

struct ReuseCase {
  const char* what;
  Vec3 eye, forward, sun;
  bool reusable;
};

class ShadowMapReuse : public testing::TestWithParam<ReuseCase> {};

TEST_P(ShadowMapReuse, LastFramesMapServesWhileItCoversTheSquare) {
  const ReuseCase& c = GetParam();
  const ShadowSquare last = At({0, 2, 0});
  EXPECT_EQ(wk::ShadowMapReusable(last, At(c.eye, c.forward, c.sun)), c.reusable) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    All, ShadowMapReuse,
    testing::Values(ReuseCase{"still", {0, 2, 0}, {0, 0, 1}, kSun, true},
                    ReuseCase{"a walking step", {0.1f, 2, 0.15f}, {0, 0, 1}, kSun, true},
                    ReuseCase{"a run of two metres", {0, 2, 2}, {0, 0, 1}, kSun, true},
                    ReuseCase{"a cut across the map", {30, 2, 0}, {0, 0, 1}, kSun, false},
                    ReuseCase{"turned round", {0, 2, 0}, {0, 0, -1}, kSun, false},
                    ReuseCase{"the sun moved",
                              {0, 2, 0},
                              {0, 0, 1},
                              glm::normalize(Vec3(0.45f, -0.8f, 0.3f)),
                              false}));

TEST(ShadowMapReuse, NeedsADrawnMapOfTheSameSize) {
  const ShadowSquare now = At({0, 2, 0});
  EXPECT_FALSE(wk::ShadowMapReusable(ShadowSquare{}, now));
  EXPECT_FALSE(wk::ShadowMapReusable(now, ShadowSquare{}));
  const ShadowSquare wider = wk::ShadowSquareFor({0, 2, 0}, {0, 0, 1}, kSun, 60, kMapSize);
  EXPECT_FALSE(wk::ShadowMapReusable(wider, now));
}

TEST(ShadowSquare, BoxesMeetTheSquareAsTheSunSeesThem) {
  const ShadowSquare q = At({0, 2, 0});
  // A terrain chunk under the camera, and one a few hundred metres off.
  EXPECT_TRUE(wk::BoxInShadowSquare(q, {-64, -5, -64}, {64, 20, 64}));
  EXPECT_FALSE(wk::BoxInShadowSquare(q, {300, -5, 300}, {428, 20, 428}));
  // A sphere is taken by its reach: a big one just outside the square still meets it.
  EXPECT_FALSE(wk::SphereInShadowSquare(q, {0, 0, 80}, 1, false));
  EXPECT_TRUE(wk::SphereInShadowSquare(q, {0, 0, 80}, 60, false));
}

// Ground cut into rows along z: the rows that take the shadow tap are exactly those whose own box
// meets the square, as one run, for pieces of ground under, beside, beyond and inside the square.
struct RowsCase {
  const char* what;
  Vec3 lo, hi;
  int rows;
  const char* expect;  // "none", "all" or "some"
};

class ShadowedRows : public testing::TestWithParam<RowsCase> {};

TEST_P(ShadowedRows, AreTheRowsWhoseBoxesMeetTheSquare) {
  const RowsCase& c = GetParam();
  const ShadowSquare q = At({0, 2, 0});
  const float depth = (c.hi.z - c.lo.z) / float(c.rows);
  const wk::RowSpan span = wk::RowsInShadowSquare(q, c.lo, c.hi, c.rows, depth);
  ASSERT_LE(0, span.first);
  ASSERT_LE(span.first, span.end);
  ASSERT_LE(span.end, c.rows);
  for (int k = 0; k < c.rows; ++k) {
    const float z0 = c.lo.z + float(k) * depth;
    const bool meets = wk::BoxInShadowSquare(q, {c.lo.x, c.lo.y, z0}, {c.hi.x, c.hi.y, z0 + depth});
    EXPECT_EQ(meets, k >= span.first && k < span.end) << c.what << ", row " << k;
  }
  const std::string expect = c.expect;
  if (expect == "none") {
    EXPECT_EQ(span.first, span.end) << c.what;
  }
  if (expect == "all") {
    EXPECT_EQ(span.end - span.first, c.rows) << c.what;
  }
  if (expect == "some") {
    EXPECT_GT(span.end - span.first, 0) << c.what;
    EXPECT_LT(span.end - span.first, c.rows) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, ShadowedRows,
    testing::Values(RowsCase{"a chunk under the camera", {-64, -5, -64}, {64, 20, 64}, 32, "some"},
                    RowsCase{"a chunk ahead", {-64, -5, 20}, {64, 20, 148}, 32, "some"},
                    RowsCase{"a chunk behind", {-64, -5, -192}, {64, 20, -64}, 32, "none"},
                    RowsCase{"a chunk far off", {300, -5, 300}, {428, 20, 428}, 32, "none"},
                    RowsCase{"a patch inside the square", {-2, 0, 6}, {2, 1, 10}, 4, "all"},
                    RowsCase{"one row", {-64, -5, -64}, {64, 20, 64}, 1, "all"}));

TEST(ShadowedRows, NoneWithoutASquareOrRows) {
  EXPECT_EQ(wk::RowsInShadowSquare(ShadowSquare{}, Vec3(-64), Vec3(64), 32, 4).end, 0);
  const wk::RowSpan none = wk::RowsInShadowSquare(At({0, 2, 0}), Vec3(-64), Vec3(64), 0, 4);
  EXPECT_EQ(none.first, none.end);
}

}  // namespace
