#include "core/StaticData.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/StaticDataTesting.h"
#include "platform/audio/AudioService.h"
#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

namespace {

using wk::StoredInt;

long long Clamp(long long value, long long lo, long long hi) {
  return std::max(lo, std::min(value, hi));
}

// Reads one stored int of the progression on its own. Damage in one key (text, NULL, a blob, a
// number beyond int or beyond what play reaches) is reported in one line naming that key and
// replaced alone: a missing key reads as `missing`, a value of the wrong kind as `fallback`, a
// number out of lo..hi is clamped. Stored values come from a damaged or hand-edited save.
int ReadStored(const char* key, int missing, int fallback, int lo, int hi) {
  const StoredInt r = wk::Prefs::ReadInt(key);
  const std::string name = std::string("Stored \"") + key + "\"";
  switch (r.state) {
    case StoredInt::State::kMissing:
      if (missing >= lo && missing <= hi) return missing;
      wk::Log::Error(name + " is missing; using " + std::to_string(Clamp(missing, lo, hi)));
      return int(Clamp(missing, lo, hi));
    case StoredInt::State::kNotInt:
      wk::Log::Error(name + " holds " + r.holds + ", not an int; using " +
                     std::to_string(fallback));
      return fallback;
    case StoredInt::State::kInt:
    case StoredInt::State::kOutOfRange:
      break;
  }
  if (r.value >= lo && r.value <= hi) return int(r.value);
  const int fixed = int(Clamp(r.value, lo, hi));
  wk::Log::Error(name + " = " + std::to_string(r.value) + " is outside " + std::to_string(lo) +
                 ".." + std::to_string(hi) + "; using " + std::to_string(fixed));
  return fixed;
}

int SaturatingAdd(int a, int b, int hi) {
  return int(Clamp((long long)a + b, 0, hi));
}

}  // namespace

const char* StaticData::LevelKey(StatType type) {
  switch (type) {
    case StatType::health:
      return "HealthLevel";
    case StatType::hunger:
      return "HungerLevel";
    case StatType::energy:
      return "EnergyLevel";
    case StatType::damage:
      return "DamageLevel";
    case StatType::armor:
      return "ArmorLevel";
    case StatType::regenHp:
      return "RegenHpLevel";
  }
  return "UnknownLevel";
}

void StaticData::Init() {
  if (loaded) return;
  ally_info = AllyInfo{};
  StatLevels.clear();
  StatUpgradePrices.clear();
  for (StatType t : kAllStats) {
    StatLevels[t] = 1;
    StatUpgradePrices[t] = kUpgradePrices;  // each stat its own copy
  }
  // The audio service normally loaded the folder already (and does it once per world). Clips made
  // in code may be in the library before it, so an empty library is no sign of a missing folder.
  wk::World* world = wk::World::TryCurrent();
  if (wk::AudioService* audio = world ? world->GetService<wk::AudioService>() : nullptr)
    audio->LoadSounds();
  else
    wk::AudioLibrary::LoadFolder("sound");
  for (const std::string& name : wk::AudioLibrary::Names())
    if (const wk::AudioClip* clip = wk::AudioLibrary::Find(name)) Audio.emplace(name, clip);
  Load();
  loaded = true;
}

void StaticData::Load() {
  // "GoldCurrent" present means a save exists. With none, the new game's values are saved at
  // once; a stray key that is present anyway is kept, since a default load must never write over
  // a value the player has.
  const bool save_exists = wk::Prefs::HasKey("GoldCurrent");
  if (!save_exists) {
    wk::Log::Info("Default Load");
    SetDefaults();
  }
  auto read = [save_exists](const char* key, int& field, int fallback, int lo, int hi) {
    if (save_exists || wk::Prefs::HasKey(key)) field = ReadStored(key, 0, fallback, lo, hi);
  };
  read("GoldCurrent", GoldCurrent, 0, 0, kMaxGold);
  read("GoldTotal", ExpCurrent, 0, 0, kMaxExp);  // the key says gold; it has always held exp
  read("PlayerLevel", PlayerLevel, 1, 1, kMaxPlayerLevel);
  read("HigestLevel", HigestLevel, 1, 1, MaxLevel);
  int tutorial = TutorialCompleted ? 1 : 0;
  read("TutorialCompleted", tutorial, 0, INT_MIN, INT_MAX);
  TutorialCompleted = tutorial == 1;  // anything but 1 is false
  int children = ally_info.child_count;
  int allies = ally_info.ally_count;
  read("ChildCount", children, 0, 0, int(AllyInfo::levels_to_child.size()));
  read("AllyCount", allies, 0, 0, int(AllyInfo::levels_to_ally.size()));
  for (StatType t : kAllStats) read(LevelKey(t), StatLevels[t], 1, 1, kMaxStatLevel);
  ally_info.Init(allies, children);
  if (!save_exists) Save();
}

void StaticData::SetDefaults() {
  GoldCurrent = 0;
  ExpCurrent = 0;
  PlayerLevel = 1;
  HigestLevel = 1;
  TutorialCompleted = false;
  for (StatType t : kAllStats) StatLevels[t] = 1;
}

void StaticData::LoadDefault() {
  SetDefaults();
  Save();
}

void StaticData::Save() {
  wk::Prefs::SetInt("GoldCurrent", GoldCurrent);
  wk::Prefs::SetInt("GoldTotal", ExpCurrent);
  wk::Prefs::SetInt("PlayerLevel", PlayerLevel);
  wk::Prefs::SetInt("HigestLevel", HigestLevel);
  wk::Prefs::SetInt("TutorialCompleted", TutorialCompleted ? 1 : 0);
  wk::Prefs::SetInt("ChildCount", ally_info.child_count);
  wk::Prefs::SetInt("AllyCount", ally_info.ally_count);
  for (StatType t : kAllStats) wk::Prefs::SetInt(LevelKey(t), StatLevel(t));
}

int StaticData::ExpTotal() {
  const int n = int(ExpToLevel.size());
  if (PlayerLevel < n) return ExpToLevel[size_t(std::max(PlayerLevel, 1) - 1)];
  // In 64 bits: the level can be set from outside the store's clamp ("Set Player Level").
  return int(Clamp((long long)(PlayerLevel - n) * 50 + ExpToLevel.back() + 50, 0, INT_MAX));
}

void StaticData::AddExp(int value) {
  ExpCurrent = SaturatingAdd(ExpCurrent, value, kMaxExp);
  const int need = ExpTotal();
  if (ExpCurrent > need && PlayerLevel < kMaxPlayerLevel) {
    const bool from_table = PlayerLevel < int(ExpToLevel.size());
    ExpCurrent -= need;
    PlayerLevel += 1;
    if (from_table) OnGain.Raise();
  }
}

void StaticData::AddGold(int value) {
  GoldCurrent = SaturatingAdd(GoldCurrent, value, kMaxGold);
  Save();
}

int StaticData::StatLevel(StatType type) {
  auto it = StatLevels.find(type);
  return it == StatLevels.end() ? 1 : it->second;
}

int StaticData::GetStatValue(StatType type) {
  const int l = std::max(1, std::min(StatLevel(type), kMaxStatLevel));
  switch (type) {
    case StatType::health:
      return 5 * l + 75;
    case StatType::hunger:
      return 5 * l + 195;
    case StatType::energy:
      return 30 * l + 170;
    case StatType::damage:
      return 3 * l + 17;
    case StatType::armor:
      return l;
    case StatType::regenHp:
      return 2 * l + 3;
  }
  return 20 * l + 80;
}

int StaticData::GetStatValueNext(StatType type) {
  switch (type) {
    case StatType::health:
      return 5;
    case StatType::hunger:
      return 5;
    case StatType::energy:
      return 30;
    case StatType::damage:
      return 3;
    case StatType::armor:
      return 1;
    case StatType::regenHp:
      return 2;
  }
  return 20;
}

int StaticData::GetUpgradePrice(StatType type) {
  const int l = std::max(1, std::min(StatLevel(type), kMaxStatLevel));
  auto it = StatUpgradePrices.find(type);
  const std::array<int, 10>& prices = it == StatUpgradePrices.end() ? kUpgradePrices : it->second;
  return prices[size_t(l - 1)];
}

namespace wildkin_testing {
void ResetStaticData() {
  StaticData::StatLevels.clear();
  StaticData::StatUpgradePrices.clear();
  StaticData::ExpCurrent = 0;
  StaticData::GoldCurrent = 0;
  StaticData::PlayerLevel = 1;
  StaticData::MissionLevel = 1;
  StaticData::HigestLevel = 1;
  StaticData::TutorialCompleted = false;
  StaticData::Audio.clear();
  StaticData::ally_info = AllyInfo{};
  StaticData::loaded = false;
}
}  // namespace wildkin_testing
