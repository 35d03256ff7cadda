#pragma once
// Marks a scene whose UI takes pointer input.
#include "platform/scene/Component.h"

namespace wk {

class EventSystem : public Component {
 public:
  static bool SceneHasEventSystem();
};

}  // namespace wk
