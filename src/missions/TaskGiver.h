#pragma once
// A quest giver: a place in the world whose trigger, when the player walks in, asks the ads
// manager for an interstitial and opens the quest window.
#include "platform/scene/World.h"

class TaskGiver : public wk::Component {
 public:
  void OnTriggerEnter(wk::Collider& other) override;
};
