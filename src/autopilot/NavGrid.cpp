/*
 * Finds walking routes over a square grid laid on the ground and turns a heading error into stick
 * input. Cells are probed on first need and the answer is kept, so route searches, straight-line
 * checks and blocked marks share one growing picture of the map. Route runs A* over these cells
 * and gives back waypoints; HeadingError and SteerToward then turn the direction to a waypoint
 * into a turn and a forward push. A cell's height comes from its centre, so smaller bumps inside
 * it go unnoticed.
 */
#include "autopilot/NavGrid.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace autopilot {

NavGrid::NavGrid(float min_x, float min_z, float max_x, float max_z, float cell, Probe probe)
    : min_x_(min_x), min_z_(min_z), cell_(cell), probe_(std::move(probe)) {
  // Rounded up so the far edge is covered: 10.5 m in 2 m cells gives 6 cells, the last one
  // overhanging.
  nx_ = std::max(1, int(std::ceil((max_x - min_x) / cell)));
  nz_ = std::max(1, int(std::ceil((max_z - min_z) / cell)));
  cells_.resize(size_t(nx_) * size_t(nz_));
}

int NavGrid::CellX(float x) const {
  // A point outside the map counts as its nearest edge cell, so the index stays valid.
  return std::clamp(int(std::floor((x - min_x_) / cell_)), 0, nx_ - 1);
}
int NavGrid::CellZ(float z) const {
  return std::clamp(int(std::floor((z - min_z_) / cell_)), 0, nz_ - 1);
}

NavGrid::Cell& NavGrid::Look(int cx, int cz) {
  Cell& c = cells_[size_t(Index(cx, cz))];
  // State 0 is not looked at yet, 1 free, 2 closed; the probe runs once per cell, so later changes
  // in the world go unseen unless Block marks them.
  if (c.state == 0) {
    const CellLook l =
        probe_(min_x_ + (float(cx) + 0.5f) * cell_, min_z_ + (float(cz) + 0.5f) * cell_);
    c.height = l.height;
    c.state = (!l.ground || l.blocked) ? 2 : 1;
    ++looked_;
  }
  return c;
}

wk::Vec3 NavGrid::Centre(int cx, int cz) {
  return {min_x_ + (float(cx) + 0.5f) * cell_, Look(cx, cz).height,
          min_z_ + (float(cz) + 0.5f) * cell_};
}

// Feet climb at most climb_ per metre; going down is always possible. A diagonal step also needs
// both cells beside it free, or the body would cut the corner of an obstacle.
bool NavGrid::Step(int ax, int az, int bx, int bz) {
  if (!Free(bx, bz)) return false;
  if (ax != bx && az != bz && (!Free(ax, bz) || !Free(bx, az))) return false;
  const float dist = (ax != bx && az != bz) ? cell_ * 1.4142f : cell_;
  return Look(bx, bz).height - Look(ax, az).height <= climb_ * dist + 0.05f;
}

bool NavGrid::Walkable(const wk::Vec3& p) {
  return Free(CellX(p.x), CellZ(p.z));
}

void NavGrid::Block(const wk::Vec3& p) {
  // Looked at first so the height is filled in: once the state is 2 the probe would not run.
  Cell& c = Look(CellX(p.x), CellZ(p.z));
  c.state = 2;
}

bool NavGrid::Clear(const wk::Vec3& a, const wk::Vec3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float len = std::sqrt(dx * dx + dz * dz);
  // Samples lie at most half a cell apart, so the line moves at most one cell per axis between
  // them and Step gets neighbours.
  const int steps = std::max(1, int(std::ceil(len / (cell_ * 0.5f))));
  int px = CellX(a.x), pz = CellZ(a.z);
  for (int i = 1; i <= steps; ++i) {
    const float t = float(i) / float(steps);
    const int cx = CellX(a.x + dx * t), cz = CellZ(a.z + dz * t);
    if (cx == px && cz == pz) continue;
    if (!Step(px, pz, cx, cz)) return false;
    px = cx;
    pz = cz;
  }
  return true;
}

std::vector<wk::Vec3> NavGrid::Route(const wk::Vec3& from, const wk::Vec3& to, int max_expanded,
                                     const Extra& extra) {
  std::vector<wk::Vec3> out;
  const size_t n = cells_.size();
  if (g_.size() != n) {
    g_.assign(n, 0);
    parent_.assign(n, -1);
    stamp_.assign(n, 0);
  }
  // A new number outdates the scores of earlier searches at once, without clearing the arrays.
  ++route_;
  const int sx = CellX(from.x), sz = CellZ(from.z);
  int gx = CellX(to.x), gz = CellZ(to.z);
  // A goal on a blocked cell (an animal against a rock, a den under a tree): the nearest free
  // cell around it, ring by ring.
  if (!Free(gx, gz)) {
    bool found = false;
    for (int r = 1; r <= 6 && !found; ++r)
      for (int dz = -r; dz <= r && !found; ++dz)
        for (int dx = -r; dx <= r && !found; ++dx) {
          if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
          if (Free(gx + dx, gz + dz)) {
            gx += dx;
            gz += dz;
            found = true;
          }
        }
    if (!found) return out;
  }
  // Grid distance with diagonals: 5 cells by 2 gives 5.83 cells. Climbs only add cost, so this
  // never overestimates as long as extra is not negative.
  auto h = [&](int cx, int cz) {
    const float ax = float(std::abs(cx - gx)), az = float(std::abs(cz - gz));
    return cell_ * (std::max(ax, az) + 0.4142f * std::min(ax, az));
  };
  using Open = std::pair<float, int>;
  std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
  const int start = Index(sx, sz), goal = Index(gx, gz);
  g_[size_t(start)] = 0;
  parent_[size_t(start)] = -1;
  stamp_[size_t(start)] = route_;
  open.push({h(sx, sz), start});
  int expanded = 0;
  bool reached = start == goal;
  while (!open.empty() && !reached) {
    const auto [f, idx] = open.top();
    open.pop();
    const int cx = idx % nx_, cz = idx / nx_;
    // A cell improved after being queued is in the heap twice; the dearer entry is dropped here.
    if (f - h(cx, cz) > g_[size_t(idx)] + 1e-3f) continue;  // a stale entry
    if (++expanded > max_expanded) break;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        if (!dx && !dz) continue;
        const int nx = cx + dx, nz = cz + dz;
        if (!InGrid(nx, nz) || !Step(cx, cz, nx, nz)) continue;
        const int ni = Index(nx, nz);
        const float climb = std::max(0.0f, Look(nx, nz).height - Look(cx, cz).height);
        // A metre of climb costs as much as two metres of detour.
        float g = g_[size_t(idx)] + ((dx && dz) ? cell_ * 1.4142f : cell_) + climb * 2;
        if (extra)
          g += extra(min_x_ + (float(nx) + 0.5f) * cell_, min_z_ + (float(nz) + 0.5f) * cell_);
        if (stamp_[size_t(ni)] == route_ && g >= g_[size_t(ni)]) continue;
        stamp_[size_t(ni)] = route_;
        g_[size_t(ni)] = g;
        parent_[size_t(ni)] = idx;
        if (ni == goal) reached = true;
        open.push({g + h(nx, nz), ni});
      }
  }
  // An empty route also comes back when start and goal share a cell, so it does not always mean
  // failure.
  if (!reached) return out;
  for (int i = goal; i != start && i >= 0; i = parent_[size_t(i)])
    out.push_back(Centre(i % nx_, i / nx_));
  std::reverse(out.begin(), out.end());
  // The exact target replaces the cell centre unless the goal was moved off a blocked cell.
  if (!out.empty() && Index(CellX(to.x), CellZ(to.z)) == goal) out.back() = to;
  return out;
}

// Degrees from forward to the target, positive towards +x when facing +z. The wrap picks the short
// way round: from 170 to -170 is -340, which becomes 20.
float HeadingError(const wk::Vec3& forward, const wk::Vec3& to) {
  const float have = std::atan2(forward.x, forward.z);
  const float want = std::atan2(to.x, to.z);
  float d = (want - have) * 57.29578f;
  while (d > 180) d -= 360;
  while (d < -180) d += 360;
  return d;
}

Stick SteerToward(float error_deg, float speed) {
  Stick s;
  const float a = std::fabs(error_deg);
  // Past 0.5 the turn is (x - 0.3) of the full rate: 0.51 is the gentlest turn there is.
  if (a > 3) s.x = std::copysign(a > 25 ? 1.0f : 0.51f + (a - 3) / 22 * 0.49f, error_deg);
  // Far off course it turns on the spot (a wide circle would miss a near target for ever).
  s.y = a > 70 ? 0 : a > 35 ? speed * 0.35f : speed;
  return s;
}

}  // namespace autopilot
