#pragma once
// A solid primitive drawn at its entity: the building block of figures (animals are a few boxes,
// spheres and capsules named by `part` so the renderer can pose them from their animator), props
// and markers. Several may sit on one entity. Shapes carry no physics; colliders are separate.
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace wk {

// Translation, rotation, then scale, as one matrix.
glm::mat4 TrsMatrix(const Vec3& translation, const Quat& rotation, const Vec3& scale);

class Shape : public Component {
 public:
  static constexpr int kBox = 0;
  static constexpr int kSphere = 1;
  static constexpr int kCapsule = 2;
  static constexpr int kCylinder = 3;
  static constexpr int kCone = 4;
  static constexpr int kPrimitiveCount = 5;

  // Unit primitives (1 across in every axis, centred on the origin) scaled by `size`: a sphere of
  // size (1,1,1) has radius 0.5; a capsule, cylinder and cone run along local Y.
  int primitive = kBox;
  Vec3 size{1, 1, 1};
  Vec3 offset{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Color color{1, 1, 1, 1};
  bool emissive = false;
  bool cast_shadow = true;
  // Which piece of a figure this is ("body", "head", "leg_fl", "tail", ...); posing reads it.
  std::string part;

  static void Describe(TypeBuilder<Shape>& t);

  // A primitive number outside the known ones reads as a box.
  int SafePrimitive() const {
    return primitive >= 0 && primitive < kPrimitiveCount ? primitive : kBox;
  }
  // From the unit primitive to the entity's local space: offset, rotation, then size.
  glm::mat4 LocalMatrix() const;
  void set_color(const Color& c) { color = c; }
};

}  // namespace wk
