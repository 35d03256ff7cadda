#pragma once
// The autopilot's map of where a walking animal can go: square cells over the landscape, each
// looked at the first time a route needs it (ground height, whether a tree, rock or deep water
// stands on it), and an A* route between two points over the cells whose ground can be climbed
// from one to the next. Cells the autopilot found itself stuck on are marked blocked for good.
//
// The look at a cell is given from outside (the physics in the game, a table in tests), so the
// planner never reaches into the scene.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Math.h"

namespace autopilot {

struct CellLook {
  bool ground = false;   // there is ground under the cell's centre
  float height = 0;      // its height
  bool blocked = false;  // an obstacle or deep water stands on it
};

class NavGrid {
 public:
  using Probe = std::function<CellLook(float x, float z)>;

  // Cells of `cell` metres over [min_x, max_x] x [min_z, max_z].
  NavGrid(float min_x, float min_z, float max_x, float max_z, float cell, Probe probe);

  // The route from `from` to `to` as points on the ground (the first one the cell after `from`,
  // the last one `to` itself, or the free cell nearest to it when `to` stands on a blocked one).
  // Empty when no route exists within `max_expanded` cells looked at.
  // `extra`, when given, adds a cost (metres of detour it is worth) to entering the cell at x, z:
  // the ground around an animal to keep away from.
  using Extra = std::function<float(float x, float z)>;
  std::vector<wk::Vec3> Route(const wk::Vec3& from, const wk::Vec3& to, int max_expanded = 120000,
                              const Extra& extra = {});
  // Whether a straight walk from a to b crosses only cells that can be walked.
  bool Clear(const wk::Vec3& a, const wk::Vec3& b);
  // Marks the cell under `p` blocked (the autopilot got stuck there).
  void Block(const wk::Vec3& p);
  bool Walkable(const wk::Vec3& p);
  float cell() const { return cell_; }
  int looked_at() const { return looked_; }

  // The player's own step-up rule lets it climb 1 m per metre; a cell's height is the ground at
  // its centre, and the ground between two centres can be steeper than the line joining them, so
  // routes keep a margin below it.
  static constexpr float kClimbPerMetre = 0.8f;
  // A steeper limit for a goal that no route within the margin reaches: the last bit of it.
  void set_climb(float per_metre) { climb_ = per_metre; }
  float climb() const { return climb_; }

 private:
  struct Cell {
    uint8_t state = 0;  // 0 unknown, 1 free, 2 blocked
    float height = 0;
  };
  bool InGrid(int cx, int cz) const { return cx >= 0 && cz >= 0 && cx < nx_ && cz < nz_; }
  int Index(int cx, int cz) const { return cz * nx_ + cx; }
  Cell& Look(int cx, int cz);
  bool Free(int cx, int cz) { return InGrid(cx, cz) && Look(cx, cz).state == 1; }
  bool Step(int ax, int az, int bx, int bz);
  int CellX(float x) const;
  int CellZ(float z) const;
  wk::Vec3 Centre(int cx, int cz);

  float min_x_, min_z_, cell_;
  float climb_ = kClimbPerMetre;
  int nx_, nz_;
  Probe probe_;
  std::vector<Cell> cells_;
  int looked_ = 0;
  // Per-route scratch, kept between routes.
  std::vector<float> g_;
  std::vector<int> parent_;
  std::vector<uint32_t> stamp_;
  uint32_t route_ = 0;
};

// The stick that steers a tank-turning animal (the stick's x turns it, y drives it) from its
// heading toward a point: full turn while far off course, forward once roughly facing it. The
// turn reads only past half the stick, so a small correction is 0.51 and none at all is 0.
struct Stick {
  float x = 0;
  float y = 0;
};
// `error_deg` is the signed angle from the heading to the wanted direction (positive turns the
// way a positive stick x turns); `speed` the forward stick wanted when on course.
Stick SteerToward(float error_deg, float speed);
// Signed angle in degrees from the horizontal heading `forward` to the direction `to`, positive
// the way a positive turn about the up axis goes (from +z toward +x).
float HeadingError(const wk::Vec3& forward, const wk::Vec3& to);

}  // namespace autopilot
