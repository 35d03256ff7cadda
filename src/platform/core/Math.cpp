#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

namespace wk {

Quat AngleAxis(float degrees, const Vec3& axis) {
  return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
}

Quat EulerToQuat(const Vec3& d) {
  return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
}

namespace {
float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // fmod can hand back 360 for tiny negatives after the add.
  return a >= 360.0f ? 0.0f : a;
}
}  // namespace

Vec3 QuatToEuler(const Quat& q_in) {
  const Quat q = glm::normalize(q_in);
  // R = Ry * Rx * Rz; read the angles off the rotation matrix. glm is column-major: m[col][row].
  const glm::mat3 m = glm::mat3_cast(q);
  const float sx = -m[2][1];                      // row 1, col 2
  const float cx = std::hypot(m[0][1], m[1][1]);  // row 1, cols 0 and 1
  const float x = std::atan2(sx, cx);
  // z from row 1 while it carries any signal; in the lock itself it is 0 and y takes the turn.
  const float z = cx > 1e-6f ? std::atan2(m[0][1], m[1][1]) : 0.0f;
  // y from what is left once z is undone (R * Rz^-1 = Ry * Rx, whose first column is
  // (cos y, 0, -sin y)). Reading y off the third column instead goes wrong within a degree of the
  // lock, where that column shrinks to nothing and its rounding noise becomes the angle.
  const float cz = std::cos(z), sz = std::sin(z);
  const float y = std::atan2(m[1][2] * sz - m[0][2] * cz, m[0][0] * cz - m[1][0] * sz);
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  if (glm::dot(forward, forward) < 1e-12f) return Identity();
  const Vec3 z = glm::normalize(forward);
  Vec3 x = glm::cross(up, z);
  if (glm::dot(x, x) < 1e-12f) {
    // Looking straight along `up`: any right will do; keep it stable.
    x = glm::cross(std::abs(z.y) < 0.99f ? kUp : kForward, z);
  }
  x = glm::normalize(x);
  const Vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

float Angle(const Vec3& a, const Vec3& b) {
  const float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denom < 1e-15f) return 0;
  return std::acos(std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float SignedAngle(const Vec3& a, const Vec3& b, const Vec3& axis) {
  const float angle = Angle(a, b);
  const float sign = glm::dot(axis, glm::cross(a, b)) < 0 ? -1.0f : 1.0f;
  return angle * sign;
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float max_delta) {
  const Vec3 d = target - current;
  const float len = glm::length(d);
  if (len <= max_delta || len < 1e-9f) return target;
  return current + d / len * max_delta;
}

float MoveTowards(float current, float target, float max_delta) {
  if (std::abs(target - current) <= max_delta) return target;
  return current + (target > current ? max_delta : -max_delta);
}

Quat RotateTowards(const Quat& from, const Quat& to, float max_degrees) {
  const float dot = std::min(std::abs(glm::dot(from, to)), 1.0f);
  const float angle = 2.0f * std::acos(dot) * kRad2Deg;
  if (angle < 1e-4f) return to;
  const float t = std::min(1.0f, max_degrees / angle);
  return glm::slerp(from, to, t);
}

float Clamp01(float v) {
  if (v != v) return 0;  // NaN would pass std::clamp unchanged
  return std::clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
float InverseLerp(float a, float b, float v) {
  return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
float Repeat(float t, float length) {
  return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}
float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}
float SqrMagnitude(const Vec3& v) {
  return glm::dot(v, v);
}

}  // namespace wk
