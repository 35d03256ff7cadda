#pragma once
// The player's component types and what it adds to a fresh world of the game.
#include "platform/scene/Reflect.h"

void RegisterPlayerTypes(wk::TypeRegistry& r);
// The report fields of the player.
void InstallPlayer();
