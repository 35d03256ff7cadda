#pragma once
// Everything the game adds to a fresh world before its first scene loads: engine services, the
// report fields, scripted input. Shared by the desktop game, the headless runner and the tests.
// The controllers of the "game" scene are started by the main controller (game/MainConroller.cpp).
#include <string>

#include "platform/scene/World.h"

struct GameOptions {
  bool headless = true;
  int level = -1;                // mission level to set before "game" loads; -1 leaves it alone
  std::string script;            // timed input file for scripted runs
  bool autopilot = false;        // the game plays itself
  std::string autopilot_record;  // and writes its input there as script lines
};

void InstallGame(wk::World& world, const GameOptions& options);

// False (with the reason) when the last InstallGame could not set everything up, e.g. a script
// with an error; the runner refuses to start then.
bool GameSetupOk(std::string* error = nullptr);
