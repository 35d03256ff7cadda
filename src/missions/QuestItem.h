#pragma once
// A food item or an animal placed in the scene by hand that still takes part in the counting of
// missions and quests, as if the spawn controller had made it: its meal goes to the mission
// controller, its death through the spawn controller.
#include "platform/scene/World.h"

class QuestItem : public wk::Component {
 public:
  void Start() override;
};
