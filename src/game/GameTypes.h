#pragma once

// Registers every component type of the game, after the engine's. Safe to call more than once.
void RegisterGameTypes();
