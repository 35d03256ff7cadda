#pragma once
namespace wk {
class TypeRegistry;
}

// Registers the animals' component types (after the player's: an animal is a Food).
void RegisterAnimalsTypes(wk::TypeRegistry& r);
// Fills the animals' seams of GameSystems (the spawn controller's creation steps, the kill reward
// and the player's corpse check) and their report fields; run after InstallPlayerSystems.
void InstallAnimals();
