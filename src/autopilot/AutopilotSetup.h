#pragma once
// Puts the autopilot into a fresh world (a run started with --autopilot): the player made of
// code, its report field `autopilot`, and the small "autopilot" badge on the game's screen.
#include "platform/scene/World.h"

// `record`, when not empty, is a file the autopilot writes its input to as script lines.
void InstallAutopilot(wk::World& world, const std::string& record = {});
