/*
 * Lists a Shape's fields for the type builder and composes the matrix that places its unit
 * primitive.
 */
#include "platform/graphics/Shape.h"

#include <glm/gtc/quaternion.hpp>

namespace wk {

void Shape::Describe(TypeBuilder<Shape>& t) {
  t.Field("primitive", &Shape::primitive)
      .Field("size", &Shape::size)
      .Field("offset", &Shape::offset)
      .Field("rotation", &Shape::rotation)
      .Field("color", &Shape::color)
      .Field("emissive", &Shape::emissive)
      .Field("cast_shadow", &Shape::cast_shadow)
      .Field("part", &Shape::part);
}

glm::mat4 TrsMatrix(const Vec3& t, const Quat& r, const Vec3& s) {
  // The same numbers as translate(1) * mat4_cast(r) * scale(s), without the two products.
  const glm::mat3 m = glm::mat3_cast(r);
  // Scale multiplies whole rotation columns, so size (2,1,1) stretches only the rotated x axis and
  // the translation stays unscaled.
  return glm::mat4(Vec4(m[0] * s.x, 0), Vec4(m[1] * s.y, 0), Vec4(m[2] * s.z, 0), Vec4(t, 1));
}

glm::mat4 Shape::LocalMatrix() const {
  // `rotation` must be unit length: mat3_cast does not normalise it.
  return TrsMatrix(offset, rotation, size);
}

}  // namespace wk
