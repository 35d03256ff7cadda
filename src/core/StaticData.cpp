#include "core/StaticData.h"

#include <algorithm>

#include "core/GameSystems.h"
#include "core/StaticDataTesting.h"
#include "platform/audio/AudioService.h"
#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

namespace {

// Out-of-range stored values come from a damaged or hand-edited save; play needs them in range.
int ClampStored(const char* key, int value, int lo, int hi) {
  if (value >= lo && value <= hi) return value;
  const int fixed = std::max(lo, std::min(value, hi));
  wk::Log::Error(std::string("Stored \"") + key + "\" = " + std::to_string(value) + " is outside " +
                 std::to_string(lo) + ".." + std::to_string(hi) + "; using " +
                 std::to_string(fixed));
  return fixed;
}

constexpr int kNoUpperBound = 1 << 30;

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
  if (!wk::Prefs::HasKey("GoldCurrent")) {
    wk::Log::Info("Default Load");
    LoadDefault();
    return;
  }
  GoldCurrent = wk::Prefs::GetInt("GoldCurrent", 0);
  ExpCurrent = wk::Prefs::GetInt("GoldTotal", 0);  // the key says gold; it has always held exp
  PlayerLevel = ClampStored("PlayerLevel", wk::Prefs::GetInt("PlayerLevel", 0), 1, kNoUpperBound);
  HigestLevel = ClampStored("HigestLevel", wk::Prefs::GetInt("HigestLevel", 0), 1, MaxLevel);
  TutorialCompleted = wk::Prefs::GetInt("TutorialCompleted", 0) == 1;
  const int children = wk::Prefs::GetInt("ChildCount", 0);
  const int allies = wk::Prefs::GetInt("AllyCount", 0);
  for (StatType t : kAllStats)
    StatLevels[t] = ClampStored(LevelKey(t), wk::Prefs::GetInt(LevelKey(t), 0), 1, kMaxStatLevel);
  ally_info.Init(allies, children);
}

void StaticData::LoadDefault() {
  GoldCurrent = 0;
  ExpCurrent = 0;
  PlayerLevel = 1;
  HigestLevel = 1;
  TutorialCompleted = false;
  for (StatType t : kAllStats) StatLevels[t] = 1;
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
  return (PlayerLevel - n) * 50 + ExpToLevel.back() + 50;
}

void StaticData::AddExp(int value) {
  ExpCurrent += value;
  const int need = ExpTotal();
  if (ExpCurrent > need) {
    const bool from_table = PlayerLevel < int(ExpToLevel.size());
    ExpCurrent -= need;
    PlayerLevel += 1;
    if (from_table)
      if (auto& gain = GameSystems::Get().player_gain) gain();
  }
}

void StaticData::AddGold(int value) {
  GoldCurrent += value;
  Save();
}

int StaticData::StatLevel(StatType type) {
  auto it = StatLevels.find(type);
  return it == StatLevels.end() ? 1 : it->second;
}

int StaticData::GetStatValue(StatType type) {
  const int l = StatLevel(type);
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
