#include "platform/graphics/Shape.h"

#include <glm/gtc/matrix_transform.hpp>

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

glm::mat4 Shape::LocalMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), offset);
  m = m * glm::mat4_cast(rotation);
  return glm::scale(m, size);
}

}  // namespace wk
