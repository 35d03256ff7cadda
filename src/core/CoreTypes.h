#pragma once
// The core's component types and what it adds to a fresh world of the game.
#include "platform/scene/Reflect.h"

void RegisterCoreTypes(wk::TypeRegistry& r);
// The report fields of the progression store and of play.
void InstallCore();
