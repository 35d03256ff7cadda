/*
 * Tells whether the current world holds an EventSystem, answering false when there is no world.
 */
#include "platform/ui/EventSystem.h"

#include "platform/scene/World.h"

namespace wk {

bool EventSystem::SceneHasEventSystem() {
  World* w = World::TryCurrent();
  return w && w->FindObjectOfType<EventSystem>() != nullptr;
}

}  // namespace wk
