#include "core/GameSetup.h"

#include "platform/Services.h"

void InstallGame(wk::World& world, const GameOptions& options) {
  wk::InstallServices(world, options.headless);
}
