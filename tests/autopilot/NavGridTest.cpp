// The autopilot's planner and steering on small made-up maps: routes go round walls, rocks and
// cliffs, never through them; a route to a blocked goal ends beside it; no route through a closed
// wall; cells found stuck on are routed round; the stick turns the right way and drives only
// when roughly on course.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "autopilot/NavGrid.h"

using autopilot::CellLook;
using autopilot::NavGrid;

namespace {

// A 20 x 20 metre map of 1 m cells drawn as text, row 0 at z = 0: '.' flat ground, '#' an
// obstacle, digits ground a quarter that many metres high.
NavGrid MapOf(const std::vector<std::string>& rows, int* probes = nullptr) {
  return NavGrid(0, 0, float(rows[0].size()), float(rows.size()), 1.0f,
                 [rows, probes](float x, float z) {
                   if (probes) ++*probes;
                   const char c = rows[size_t(z)][size_t(x)];
                   CellLook l;
                   l.ground = true;
                   l.blocked = c == '#';
                   l.height = (c >= '0' && c <= '9') ? float(c - '0') * 0.25f : 0;
                   return l;
                 });
}

bool RouteTouches(NavGrid& g, const std::vector<wk::Vec3>& route, char what,
                  const std::vector<std::string>& rows) {
  (void)g;
  for (const wk::Vec3& p : route)
    if (rows[size_t(p.z)][size_t(p.x)] == what) return true;
  return false;
}

const std::vector<std::string> kWall = {
    "..........",  //
    "..........",  //
    "..........",  //
    "..#######.",  //
    "..#.......",  //
    "..#.......",  //
    "..........",  //
    "..........",  //
};

}  // namespace

TEST(NavGrid, RoutesRoundAWallAndEndsAtTheGoal) {
  NavGrid g = MapOf(kWall);
  const wk::Vec3 from{5.5f, 0, 1.5f}, to{5.5f, 0, 5.5f};
  EXPECT_FALSE(g.Clear(from, to));
  const auto route = g.Route(from, to);
  ASSERT_FALSE(route.empty());
  EXPECT_FALSE(RouteTouches(g, route, '#', kWall));
  EXPECT_FLOAT_EQ(route.back().x, to.x);
  EXPECT_FLOAT_EQ(route.back().z, to.z);
  // Round the open east end: the route passes x = 9.
  bool east = false;
  for (const wk::Vec3& p : route) east |= p.x > 9;
  EXPECT_TRUE(east);
}

TEST(NavGrid, AGoalOnAnObstacleEndsBesideItAndAClosedRoomHasNoRoute) {
  const std::vector<std::string> rows = {
      ".......",  //
      ".#####.",  //
      ".#...#.",  //
      ".#...#.",  //
      ".#####.",  //
      ".......",  //
  };
  NavGrid g = MapOf(rows);
  const auto beside = g.Route({0.5f, 0, 0.5f}, {3.5f, 0, 1.5f});
  ASSERT_FALSE(beside.empty());
  EXPECT_NE(rows[size_t(beside.back().z)][size_t(beside.back().x)], '#');
  EXPECT_TRUE(g.Route({0.5f, 0, 0.5f}, {3.5f, 0, 2.5f}).empty());
}

TEST(NavGrid, ClimbsGentleSlopesButNotACliff) {
  // A cliff 1.25 m high across the map except a ramp of 0.25 m steps at the west side.
  const std::vector<std::string> rows = {
      "..........",  //
      "..........",  //
      "1.........",  //
      "2555555555",  //
      "3555555555",  //
      "4555555555",  //
      "5555555555",  //
  };
  NavGrid g = MapOf(rows);
  const auto up = g.Route({8.5f, 0, 0.5f}, {8.5f, 5, 6.5f});
  ASSERT_FALSE(up.empty());
  bool ramp = false;
  for (const wk::Vec3& p : up) ramp |= p.x < 1;
  EXPECT_TRUE(ramp) << "went up the cliff face instead of the ramp";
  // Down is always possible, straight over the edge.
  EXPECT_TRUE(g.Clear({8.5f, 5, 6.5f}, {8.5f, 0, 0.5f}));
  EXPECT_FALSE(g.Clear({8.5f, 0, 0.5f}, {8.5f, 5, 6.5f}));
}

TEST(NavGrid, CellsFoundStuckOnAreRoutedRoundAndEachCellIsLookedAtOnce) {
  int probes = 0;
  NavGrid g = MapOf({"..........", "..........", "..........", ".........."}, &probes);
  const wk::Vec3 from{0.5f, 0, 1.5f}, to{9.5f, 0, 1.5f};
  EXPECT_TRUE(g.Clear(from, to));
  g.Block({5.5f, 0, 1.5f});
  EXPECT_FALSE(g.Clear(from, to));
  const auto route = g.Route(from, to);
  ASSERT_FALSE(route.empty());
  for (const wk::Vec3& p : route) EXPECT_FALSE(int(p.x) == 5 && int(p.z) == 1);
  g.Route(from, to);
  EXPECT_LE(probes, 40);
  EXPECT_EQ(probes, g.looked_at());
}

struct SteerCase {
  float error;
  float want_x_sign;  // -1, 0, 1
  bool drives;
};

class Steering : public testing::TestWithParam<SteerCase> {};

TEST_P(Steering, TurnsTheRightWayAndDrivesWhenOnCourse) {
  const SteerCase c = GetParam();
  const autopilot::Stick s = autopilot::SteerToward(c.error, 1);
  if (c.want_x_sign == 0)
    EXPECT_EQ(s.x, 0);
  else
    EXPECT_GT(s.x * c.want_x_sign, 0.5f) << "a stick x of 0.5 or less does not turn at all";
  EXPECT_EQ(s.y > 0, c.drives);
}

INSTANTIATE_TEST_SUITE_P(Cases, Steering,
                         testing::Values(SteerCase{0, 0, true}, SteerCase{2, 0, true},
                                         SteerCase{10, 1, true}, SteerCase{-10, -1, true},
                                         SteerCase{60, 1, true}, SteerCase{120, 1, false},
                                         SteerCase{-179, -1, false}));

TEST(Steering, HeadingErrorIsSignedTheWayAPositiveTurnGoes) {
  // Facing +z, a point toward +x is a positive turn; behind-left is negative; wraps at 180.
  EXPECT_NEAR(autopilot::HeadingError({0, 0, 1}, {1, 0, 0}), 90, 1e-3);
  EXPECT_NEAR(autopilot::HeadingError({0, 0, 1}, {-1, 0, -1}), -135, 1e-3);
  EXPECT_NEAR(autopilot::HeadingError({0, 0, -1}, {-0.01f, 0, 1}), 180, 1);
  EXPECT_NEAR(autopilot::HeadingError({1, 0, 0}, {1, 0, 0}), 0, 1e-3);
}

TEST(NavGrid, AnExtraCostKeepsTheRouteAwayFromAPoint) {
  const std::string open(20, '.');
  NavGrid g = MapOf(std::vector<std::string>(12, open));
  const wk::Vec3 from{0.5f, 0, 5.5f}, to{19.5f, 0, 5.5f}, lion{10, 0, 5.5f};
  auto closest = [&](const std::vector<wk::Vec3>& route) {
    float best = 1e9f;
    for (const wk::Vec3& p : route)
      best = std::min(best, glm::length(glm::vec2(p.x - lion.x, p.z - lion.z)));
    return best;
  };
  const auto straight = g.Route(from, to);
  ASSERT_FALSE(straight.empty());
  EXPECT_LT(closest(straight), 1.0f);
  const auto around = g.Route(from, to, 120000, [&](float x, float z) {
    const float d = glm::length(glm::vec2(x - lion.x, z - lion.z));
    return d < 5 ? 30 * (1 - d / 5) : 0.0f;
  });
  ASSERT_FALSE(around.empty());
  EXPECT_GT(closest(around), 4.0f);
}
