#pragma once
// The camera path the render benchmarks fly through the game's landscape: the start, the river at
// the ford, the forest round the great tree and the forest lake, over to the hilltop and down to
// the rock arch. Shared by the window benchmark and the scene walk's own.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Entity.h"

namespace bench {

struct Stop {
  float x, z;
};

// Through the densest parts of the world, start to finish.
inline constexpr Stop kPath[] = {{0, -6},    {2, 140},   {-30, 260}, {-40, 300}, {-150, 320},
                                 {-60, 380}, {150, 300}, {320, 250}, {300, 60},  {300, 0}};

struct View {
  const char* name;
  wk::Vec3 at;      // x, height above the ground, z
  wk::Vec3 toward;  // x, height above the ground, z
};

inline constexpr View kViews[] = {{"forest", {-8, 3, 262}, {-40, 8, 300}},
                                  {"river", {2, 5, 118}, {2, 0, 150}},
                                  {"landmark", {268, 4, -8}, {300, 6, 0}},
                                  {"hilltop", {320, 4, 255}, {150, -30, 120}}};

inline float GroundAt(const wk::TerrainCollider* t, float x, float z) {
  return t ? t->heightfield().HeightAt(x, z) : 0.0f;
}

inline void Place(wk::Entity& cam, const wk::TerrainCollider* t, wk::Vec3 at, wk::Vec3 toward) {
  const wk::Vec3 eye{at.x, GroundAt(t, at.x, at.z) + at.y, at.z};
  const wk::Vec3 look{toward.x, GroundAt(t, toward.x, toward.z) + toward.y, toward.z};
  cam.transform().set_position(eye);
  cam.transform().LookAt(look);
}

// Makes `cam` the camera drawn from: the game camera's reach and layer distances, and the game's
// own camera switched off.
inline wk::Camera* AddPathCamera(wk::Entity& cam) {
  wk::Camera* game_camera = wk::Camera::Main();
  cam.set_tag("MainCamera");
  auto* c = cam.AddComponent<wk::Camera>();
  if (game_camera) {
    c->far_clip = game_camera->far_clip;
    c->field_of_view = game_camera->field_of_view;
    c->layer_cull_distances = game_camera->layer_cull_distances;
    game_camera->set_enabled(false);
  }
  return c;
}

// The camera of frame `f` of `frames`: 3.5 m over the path, looking at a point 12 m further on.
class PathFlight {
 public:
  PathFlight() {
    for (size_t i = 0; i + 1 < std::size(kPath); ++i) {
      const float l = std::hypot(kPath[i + 1].x - kPath[i].x, kPath[i + 1].z - kPath[i].z);
      lengths_.push_back(l);
      total_ += l;
    }
  }
  void PlaceAt(wk::Entity& cam, const wk::TerrainCollider* t, int f, int frames) const {
    const float s = total_ * float(f) / float(std::max(frames - 1, 1));
    const wk::Vec3 p = At(s), q = At(s + 12.0f);
    Place(cam, t, {p.x, 3.5f, p.z}, {q.x, 1.5f, q.z + (s + 12 > total_ ? 1.0f : 0.0f)});
  }

 private:
  wk::Vec3 At(float s) const {
    s = std::clamp(s, 0.0f, total_);
    size_t i = 0;
    while (i + 1 < lengths_.size() && s > lengths_[i]) s -= lengths_[i++];
    const float k = lengths_[i] > 0 ? s / lengths_[i] : 0;
    return wk::Vec3(kPath[i].x + (kPath[i + 1].x - kPath[i].x) * k, 0,
                    kPath[i].z + (kPath[i + 1].z - kPath[i].z) * k);
  }
  std::vector<float> lengths_;
  float total_ = 0;
};

}  // namespace bench
