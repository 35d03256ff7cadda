#pragma once
// An animal placed in the scene (not spawned) that stays asleep until the player first comes
// near; then it is initialised once, its death goes out through the spawn controller like any
// other, and its eaten corpse is reported (ItemEated) and removed.
#include <functional>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"

class Food;

class ConfineBot : public wk::Component {
 public:
  float canMoveWhenPlayerCloserThan = 100;
  bool init = false;

  // The mission controller's ItemEated, once missions exist: who hears of a confined meal.
  static inline std::function<void(Food*)> ItemEated;

  static void Describe(wk::TypeBuilder<ConfineBot>& t);
  void Update() override;

 private:
  void Wake();
};
