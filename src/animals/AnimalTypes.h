#pragma once
// Registers the animals' component types (after the player's: an animal is a Food).
void RegisterAnimalTypes();
// Fills the animals' seams of GameSystems (the spawn controller's creation steps, the kill reward
// and the player's corpse check) and their report fields; run after InstallPlayerSystems.
void InstallAnimalSystems();
