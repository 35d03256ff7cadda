#pragma once
// Puts the game's animation state hooks into the animator's registry (once per run).
void RegisterAnimalHooks();
