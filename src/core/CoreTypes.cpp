/*
 * Ties the core to the platform's two registries: component classes under the names scene files
 * use, and report fields that expose progression and time scale.
 */
#include "core/CoreTypes.h"

#include "core/Loading.h"
#include "core/LvlButton.h"
#include "core/MenuController.h"
#include "core/MonoPull.h"
#include "core/StaticData.h"
#include "platform/app/Report.h"
#include "platform/core/Time.h"
#include "platform/scene/Component.h"

void RegisterCoreTypes(wk::TypeRegistry& r) {
  r.Add<MonoPull>("MonoPull");
  r.Add<Loading>("Loading");
  r.Add<LvlButton>("LvlButton");
  r.Add<MenuController>("MenuController");
}

void InstallCore() {
  // Each field is a function reading the static when called, so a report sees the value of that
  // moment, not of installation.
  wk::Report::Add("mission_level", [] { return StaticData::MissionLevel; });
  wk::Report::Add("gold", [] { return StaticData::GoldCurrent; });
  wk::Report::Add("exp", [] { return StaticData::ExpCurrent; });
  wk::Report::Add("player_level", [] { return StaticData::PlayerLevel; });
  wk::Report::Add("highest_level", [] { return StaticData::HigestLevel; });
  // 0 while paused (pause control, death or win screen), 1 in play.
  wk::Report::Add("time_scale", [] { return wk::Time::Scale(); });
}
