#include "player/water_barrel.h"

#include "platform/graphics/Shape.h"
#include "platform/physics/Collider.h"

void water_barrel::Describe(wk::TypeBuilder<water_barrel>& t) {
  t.Field("time", &water_barrel::time)
      .Field("enable", &water_barrel::enable)
      .Field("global_water", &water_barrel::global_water)
      .Method("Use", &water_barrel::Use);
}

void water_barrel::Use() {
  enable = false;
  StartRoutine("wait", wait());
}

// The shapes are what the renderer draws of the water; the collider is what the player's searcher
// finds. The routine lives on this component, so the entity itself stays switched on.
void water_barrel::SetPresent(bool present) {
  for (const auto& c : entity().components()) {
    if (auto* shape = dynamic_cast<wk::Shape*>(c.get())) shape->set_enabled(present);
  }
  if (auto* col = GetComponent<wk::Collider>()) col->set_enabled(present);
  entity().set_tag(present ? "water" : "Untagged");
}

wk::Routine water_barrel::wait() {
  SetPresent(false);
  co_await wk::WaitSeconds(float(time));
  SetPresent(true);
}
