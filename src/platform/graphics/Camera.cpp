/*
 * Keeps a list of enabled cameras and does the projection maths for each of them. OnEnable and
 * OnDisable maintain the list, while Main and All read it and skip entries that are gone or
 * inactive. WorldToScreenPoint and ScreenToWorldPoint must clamp the field of view alike to stay
 * inverses of each other, and ScreenPointToRay builds on the second.
 */
#include "platform/graphics/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Log.h"

namespace wk {

namespace {
std::vector<Ref<Camera>>& Live() {
  static std::vector<Ref<Camera>> list;
  return list;
}

float Aspect(Vec2 screen) {
  return screen.y > 0 ? screen.x / screen.y : 1.0f;
}
}  // namespace

void Camera::Describe(TypeBuilder<Camera>& t) {
  t.Field("field_of_view", &Camera::field_of_view)
      .Field("near_clip", &Camera::near_clip)
      .Field("far_clip", &Camera::far_clip)
      .Field("layer_cull_distances", &Camera::layer_cull_distances)
      .Field("clear_color", &Camera::clear_color)
      .Field("depth", &Camera::depth);
}

void Camera::OnEnable() {
  auto& list = Live();
  // Removing this camera's own entry first means a second enable leaves one entry, moved to the
  // end. Main and the ties in All depend on that order.
  std::erase_if(list, [this](const Ref<Camera>& r) { return !r || r.Get() == this; });
  list.emplace_back(this);
}

void Camera::OnDisable() {
  std::erase_if(Live(), [this](const Ref<Camera>& r) { return !r || r.Get() == this; });
}

Camera* Camera::Main() {
  Camera* first = nullptr;
  for (const Ref<Camera>& r : Live()) {
    Camera* c = r.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    if (c->entity().CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

std::vector<Camera*> Camera::All() {
  std::vector<Camera*> out;
  for (const Ref<Camera>& r : Live())
    if (Camera* c = r.Get(); c && c->IsActiveAndEnabled()) out.push_back(c);
  // A stable sort keeps cameras of equal depth in the order they were enabled, so their drawing
  // order does not flicker.
  std::stable_sort(out.begin(), out.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

float Camera::CullDistance(int layer) const {
  if (layer < 0 || layer >= int(layer_cull_distances.size())) return far_clip;
  const float d = layer_cull_distances[size_t(layer)];
  // With a far clip of 1000, a layer distance of 50 gives 50, while 0 or 2000 gives 1000.
  return d > 0 ? std::min(d, far_clip) : far_clip;
}

void Camera::SetLayerCullDistances(const std::vector<float>& distances) {
  layer_cull_distances.assign(kLayerCount, 0.0f);
  if (distances.size() > size_t(kLayerCount))
    Log::Error("Camera \"" + entity().name() +
               "\": more than 32 layer cull distances, extra ones dropped");
  std::copy_n(distances.begin(), std::min(distances.size(), size_t(kLayerCount)),
              layer_cull_distances.begin());
}

glm::mat4 Camera::View() const {
  const Transform& t = transform();
  const Vec3 eye = t.position();
  return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

glm::mat4 Camera::Projection(float aspect) const {
  // Guard the values a bad scene could hold: a zero near plane or fov breaks the matrix.
  const float fov = std::clamp(field_of_view, 1.0f, 179.0f);
  const float n = std::max(near_clip, 1e-3f);
  // Keeps the depth range from being empty: near 0.3 with far 0 gives a far plane of 0.301.
  const float f = std::max(far_clip, n + 1e-3f);
  return glm::perspectiveLH_NO(fov * kDeg2Rad, aspect > 0 ? aspect : 1.0f, n, f);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screen) const {
  const glm::vec4 view = View() * glm::vec4(world, 1);
  const glm::vec4 clip = Projection(Aspect(screen)) * view;
  // view.z is the distance ahead (left-handed: +Z looks forward).
  if (std::abs(clip.w) < 1e-6f) return {screen.x * 0.5f, screen.y * 0.5f, view.z};
  // Behind the camera w is negative, so this divide mirrors x and y; callers must check the sign
  // of z before using them.
  const Vec3 ndc = Vec3(clip) / clip.w;
  return {(ndc.x * 0.5f + 0.5f) * screen.x, (ndc.y * 0.5f + 0.5f) * screen.y, view.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 sp, Vec2 screen) const {
  const float fov = std::clamp(field_of_view, 1.0f, 179.0f) * kDeg2Rad;
  // Half the view's height one unit ahead: a 90 degree field of view gives 1, and the lines below
  // scale it by the depth sp.z.
  const float half_h = std::tan(fov * 0.5f);
  const float half_w = half_h * Aspect(screen);
  const float nx = screen.x > 0 ? sp.x / screen.x * 2 - 1 : 0;
  const float ny = screen.y > 0 ? sp.y / screen.y * 2 - 1 : 0;
  const Vec3 local{nx * half_w * sp.z, ny * half_h * sp.z, sp.z};
  // Not TransformPoint: a scaled camera entity must not stretch the frustum.
  return transform().position() + transform().rotation() * local;
}

CameraRay Camera::ScreenPointToRay(Vec2 sp, Vec2 screen) const {
  const float n = std::max(near_clip, 1e-3f);
  CameraRay ray;
  ray.origin = ScreenToWorldPoint({sp.x, sp.y, n}, screen);
  // A second point under the same pixel, one unit deeper; the difference between the two gives the
  // ray's direction.
  const Vec3 far_point = ScreenToWorldPoint({sp.x, sp.y, n + 1}, screen);
  const Vec3 d = far_point - ray.origin;
  const float len = glm::length(d);
  ray.direction = len > 0 ? d / len : transform().forward();
  return ray;
}

}  // namespace wk
