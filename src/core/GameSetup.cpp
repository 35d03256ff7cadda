/*
 * Prepares a world for the game in a fixed order: platform services, the table of game systems,
 * the start level, the report fields, and last an optional input script. A script that fails to
 * parse leaves its message in a file-level string, which GameSetupOk hands to the caller.
 */
#include "core/GameSetup.h"

#include "animals/AnimalsTypes.h"
#include "core/GameSystems.h"
#include "core/StaticData.h"
#include "platform/Services.h"
#include "platform/app/Report.h"
#include "platform/app/Script.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "player/PlayerTypes.h"

namespace {
std::string g_setup_error;
}

void InstallGameSystems() {
  // Reset has to come first: after the installers it would wipe the slots they had just filled.
  GameSystems::Reset();
  // Later parts add their fills here, in any order: the slots keep the creation order.
  InstallPlayerSystems();
  InstallAnimals();
}

bool GameSetupOk(std::string* error) {
  if (error) *error = g_setup_error;
  return g_setup_error.empty();
}

void InstallGame(wk::World& world, const GameOptions& options) {
  // Without this, an error from an earlier install would make GameSetupOk fail for this one.
  g_setup_error.clear();
  wk::InstallServices(world);
  InstallGameSystems();

  // A negative level means none was asked for; 0 is a real choice.
  if (options.level >= 0) StaticData::MissionLevel = options.level;

  wk::Report::Add("mission_level", [] { return StaticData::MissionLevel; });
  wk::Report::Add("gold", [] { return StaticData::GoldCurrent; });
  wk::Report::Add("exp", [] { return StaticData::ExpCurrent; });
  wk::Report::Add("player_level", [] { return StaticData::PlayerLevel; });
  wk::Report::Add("highest_level", [] { return StaticData::HigestLevel; });
  // 0 while paused (pause control, death or win screen), 1 in play.
  wk::Report::Add("time_scale", [] { return wk::Time::Scale(); });

  if (!options.script.empty()) {
    wk::ScriptParse parse = wk::LoadScriptFile(options.script);
    if (!parse.ok()) {
      g_setup_error = parse.error;
      wk::Log::Error(parse.error);
      return;
    }
    auto* script = world.AddService(std::make_unique<wk::ScriptService>(std::move(parse.commands)));
    script->ApplyPrefs();
  }
}
