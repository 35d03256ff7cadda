#pragma once
// What the core needs of an animal (rewards, corpse food values). The animals' behaviour
// component implements it; tests use small stand-ins.
#include "core/StatType.h"

class IAnimal {
 public:
  virtual ~IAnimal() = default;
  virtual int Reward() const = 0;
  // Set by the player after the first grab of this animal (OnGrap is raised before it).
  virtual bool IsGrap() const = 0;
  virtual int MaxHp() const = 0;
  // Sets the value of the first food entry of `stat`; false when the animal has none.
  virtual bool SetFirstFoodValue(StatType stat, int value) = 0;
};
