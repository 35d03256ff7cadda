/*
 * Prepares a fresh world before its first scene loads. Engine services come first, then the game
 * folders from the bottom up, with the hooks that let HUD code reach the player and the ads
 * manager set in between, and scripted input and the autopilot last. The hooks look their target
 * up when called, so they can be set before a player exists. A script error is kept in one shared
 * string, which GameSetupOk reads.
 */
#include "game/GameSetup.h"

#include "allies/AlliesTypes.h"
#include "animals/AnimalsTypes.h"
#include "autopilot/AutopilotSetup.h"
#include "core/CoreTypes.h"
#include "core/StaticData.h"
#include "hud/DeadScreen.h"
#include "hud/HudTypes.h"
#include "hud/UpgradePlayer.h"
#include "hud/WinScreen.h"
#include "missions/MissionsTypes.h"
#include "missions/QuestTypes.h"
#include "platform/Services.h"
#include "platform/app/Script.h"
#include "platform/core/Log.h"
#include "player/PlayerController.h"
#include "player/PlayerTypes.h"
#include "services/ServicesTypes.h"
#include "services/VHAdsManager.h"

namespace {
std::string g_setup_error;
}

bool GameSetupOk(std::string* error) {
  if (error) *error = g_setup_error;
  return g_setup_error.empty();
}

void InstallGame(wk::World& world, const GameOptions& options) {
  // An error left by an earlier install must not make this one look failed.
  g_setup_error.clear();
  wk::InstallServices(world);

  // Level 0 is a real value, which the main controller treats specially, so only negative numbers
  // mean "leave it alone".
  if (options.level >= 0) StaticData::MissionLevel = options.level;

  // Folder by folder from the bottom up.
  InstallCore();
  InstallServices();
  InstallHud();
  InstallPlayer();
  // The HUD's panels and the death screen reach the player, which sits above them, through here.
  UpgradePlayer::Stats = [] {
    PlayerController* p = PlayerController::Instance();
    return p ? p->Stats() : nullptr;
  };
  UpgradePlayer::StatIncreased = [](StatType t) {
    if (PlayerController* p = PlayerController::Instance()) p->StatIncreased(t);
  };
  DeadScreen::Revival = [] {
    if (PlayerController* p = PlayerController::Instance()) p->Revival();
  };
  // The end screens' advertisements.
  WinScreen::ShowRewarded = [](std::function<void()> completed) {
    // The callback runs only if the ad reports done; without an ads manager nothing happens.
    if (VHAdsManager* ads = VHAdsManager::Instance())
      ads->ShowRewarded([completed = std::move(completed)](bool done) {
        if (done) completed();
      });
  };
  DeadScreen::ShowInterstitial = [] {
    if (VHAdsManager* ads = VHAdsManager::Instance()) ads->ShowInterstitial();
  };
  InstallAnimals();
  InstallAllies();
  InstallMissions();
  InstallQuests();

  if (!options.script.empty()) {
    wk::ScriptParse parse = wk::LoadScriptFile(options.script);
    if (!parse.ok()) {
      // This text is what makes GameSetupOk return false. The early return also skips the
      // autopilot.
      g_setup_error = parse.error();
      wk::Log::Error(parse.error());
      return;
    }
    auto* script = world.AddService(std::make_unique<wk::ScriptService>(std::move(*parse)));
    script->ApplyPrefs();
  }
  // After the script, so a scripted run that also plays itself sees its prefs first.
  if (options.autopilot) InstallAutopilot(world, options.autopilot_record);
}
