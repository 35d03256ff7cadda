#pragma once
// A camera in our left-handed world (+X right, +Y up, +Z forward): view and projection for the
// renderer, per-layer drawing distances, and screen <-> world helpers. Screen points are pixels
// with Y up from the bottom-left; z of a projected point is its distance ahead of the camera.
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace wk {

struct CameraRay {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  static constexpr int kLayerCount = 32;

  float field_of_view = 60;  // vertical, degrees
  float near_clip = 0.3f;
  float far_clip = 1000;
  // One per layer; 0 (or less) means the far clip. Shorter lists read as 0 for missing layers.
  std::vector<float> layer_cull_distances = std::vector<float>(kLayerCount, 0.0f);
  Color clear_color{0.19f, 0.30f, 0.47f, 1};
  float depth = 0;

  static void Describe(TypeBuilder<Camera>& t);
  void OnEnable() override;
  void OnDisable() override;

  // The first active camera tagged "MainCamera", else the first active camera; null when none.
  static Camera* Main();
  // Every active-and-enabled camera, lowest depth first (drawing order).
  static std::vector<Camera*> All();

  // How far objects on `layer` are drawn.
  float CullDistance(int layer) const;
  // Sets the per-layer distances; missing entries become 0 (far clip), extra ones are dropped.
  void SetLayerCullDistances(const std::vector<float>& distances);

  glm::mat4 View() const;
  glm::mat4 Projection(float aspect) const;
  glm::mat4 ViewProjection(float aspect) const { return Projection(aspect) * View(); }

  // x, y in pixels (Y up), z = distance ahead of the camera (negative: behind it).
  Vec3 WorldToScreenPoint(Vec3 world, Vec2 screen_size) const;
  // The ray from the camera through a screen point (pixels, Y up), starting on the near plane.
  CameraRay ScreenPointToRay(Vec2 screen_point, Vec2 screen_size) const;
  // A screen point (pixels, Y up) with z = distance ahead of the camera, back to the world.
  Vec3 ScreenToWorldPoint(Vec3 screen_point, Vec2 screen_size) const;
};

}  // namespace wk
