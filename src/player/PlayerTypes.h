#pragma once
// Registers the player's and its HUD's component types and its report fields.
void RegisterPlayerTypes();
// Fills the player's seams of GameSystems (creation step, gain, air-motion mute); run after every
// GameSystems::Reset.
void InstallPlayerSystems();
