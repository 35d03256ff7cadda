#pragma once
namespace wk {
class TypeRegistry;
}

// Registers the animals' component types (after the player's: an animal is a Food).
void RegisterAnimalsTypes(wk::TypeRegistry& r);
// The animals' report fields (and a fresh count of kills and meals).
void InstallAnimals();
