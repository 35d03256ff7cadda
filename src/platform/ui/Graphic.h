#pragma once
// What a UI element draws in a colour (texts and images); graphics are what pointers hit.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace wk {

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycast_target = true;

  static void Describe(TypeBuilder<Graphic>& t);
};

}  // namespace wk
