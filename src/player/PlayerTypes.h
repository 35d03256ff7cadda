#pragma once
// Registers the player's and its HUD's component types and fills the player's creation step.
void RegisterPlayerTypes();
