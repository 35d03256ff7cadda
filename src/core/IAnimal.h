#pragma once
// What the folders below the animals need of an animal (rewards, corpse food values, what the
// radar shows). The animals' behaviour component implements it; tests use small stand-ins.
#include <vector>

#include "core/StatType.h"

namespace wk {
class Animator;
class Component;
class Entity;
class Rigidbody;
}  // namespace wk
class NPCBehaviour;

class IAnimal {
 public:
  virtual ~IAnimal() = default;
  virtual int Reward() const = 0;
  // Set by the player after the first grab of this animal (OnGrap is raised before it).
  virtual bool IsGrap() const = 0;
  virtual int MaxHp() const = 0;
  // Sets the value of the first food entry of `stat`; false when the animal has none.
  virtual bool SetFirstFoodValue(StatType stat, int value) = 0;
  // What the radar reads: harmless (no damage) animals are friends, hostile ones enemies.
  virtual int Damage() const { return 0; }
  virtual bool IsAgressive() const { return false; }
  // The component behind the animal, for its entity (name, position); null for stand-ins.
  virtual wk::Component* AnimalComponent() { return nullptr; }

  // What the player's attack and grab do to an animal. The player's events name the animal by
  // its behaviour, which the folders below the animals know by forward declaration only.
  virtual NPCBehaviour* Behaviour() { return nullptr; }
  virtual void TakeDamage(int) {}
  virtual void TakeGrap() {}
  virtual void TakeAbsolve() {}
  // `isDead`: killed and not yet back from the pool.
  virtual bool IsDead() const { return false; }
  // Has health left, so damage can hurt it. Not a killed animal (whatever its carcass reports),
  // nor one placed in the world that was never started (its health is still 0).
  virtual bool HasHealth() const { return true; }
  virtual void SetIsGrap(bool) {}
  virtual void SetStay(bool) {}
  // The parts a carried animal has switched off: its body, its animations, its health bar.
  virtual wk::Rigidbody* Body() { return nullptr; }
  virtual wk::Animator* Animations() { return nullptr; }
  virtual wk::Entity* HealthBar() { return nullptr; }
};

// The animals out in the world, in spawn order: what the spawn controller offers to readers below
// the animals (the radar). Fills `out` (cleared first) so a per-frame reader allocates nothing.
class ISpawnedAnimals {
 public:
  virtual ~ISpawnedAnimals() = default;
  virtual void GetSpawnedAnimals(std::vector<IAnimal*>& out) const = 0;
};
