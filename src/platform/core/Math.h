#pragma once
// World axes: +X right, +Y up, +Z forward (a left-handed frame, as level designers place things).
// Rotations are unit quaternions; Euler angles are degrees, applied Z, then X, then Y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace wk {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
// Colours are RGBA in 0..1.
using Color = glm::vec4;

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

inline Quat Identity() {
  return Quat(1, 0, 0, 0);
}

// Rotation of `degrees` (x, y, z): z first, then x, then y.
Quat EulerToQuat(const Vec3& degrees);
// Euler angles of a rotation, each in [0, 360).
Vec3 QuatToEuler(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);
// The rotation whose forward is `forward` and whose up is as close to `up` as it can be.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
// Angle in degrees between two directions, 0..180.
float Angle(const Vec3& a, const Vec3& b);
// Signed angle in degrees from a to b around axis.
float SignedAngle(const Vec3& a, const Vec3& b, const Vec3& axis);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float max_delta);
float MoveTowards(float current, float target, float max_delta);
Quat RotateTowards(const Quat& from, const Quat& to, float max_degrees);
float Clamp01(float v);
float Lerp(float a, float b, float t);
float InverseLerp(float a, float b, float v);
float Repeat(float t, float length);
float DeltaAngle(float current, float target);
float SqrMagnitude(const Vec3& v);

}  // namespace wk
