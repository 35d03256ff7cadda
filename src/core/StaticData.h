#pragma once
// The player's progression for the whole run, shared by both scenes: gold, experience, player
// level, the highest unlocked mission, stat upgrade levels, ally counts, and the sound clips by
// name. Read from the stored settings once per run (Init) and written back at the save points.
#include <array>
#include <map>
#include <string>

#include "core/AllyInfo.h"
#include "core/StatType.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Event.h"

class StaticData {
 public:
  static inline std::map<StatType, int> StatLevels;
  static inline std::map<StatType, std::array<int, 10>> StatUpgradePrices;
  static inline int ExpCurrent = 0;
  static inline int GoldCurrent = 0;
  static inline int PlayerLevel = 1;
  // Never stored: a fresh run starts on mission 1.
  static inline int MissionLevel = 1;
  static inline int HigestLevel = 1;
  static inline bool TutorialCompleted = false;
  // Clips are owned by wk::AudioLibrary; these pointers stay valid for the run.
  static inline std::map<std::string, const wk::AudioClip*> Audio;
  static inline AllyInfo ally_info;
  static inline bool loaded = false;
  static constexpr std::array<int, 6> ExpToLevel{100, 200, 300, 400, 500, 600};
  static constexpr std::array<int, 10> kUpgradePrices{30, 35, 40, 45, 50, 55, 60, 65, 70, 75};
  // The number of numbered missions; bounds HigestLevel, not the player level.
  static constexpr int MaxLevel = 30;
  static constexpr int kMaxStatLevel = 10;
  // Ceilings of what play can reach, far above it, so sums of rewards and prices stay well inside
  // an int wherever they are added. Stored values are clamped to them when read.
  static constexpr int kMaxGold = 1'000'000'000;
  static constexpr int kMaxExp = 1'000'000'000;
  // The levels below it need some 2.5e13 experience in all; ExpTotal stays far from overflow.
  static constexpr int kMaxPlayerLevel = 1'000'000;

  static void Init();
  static void Load();
  static void LoadDefault();
  static void Save();

  static int ExpTotal();
  // Raised where the player's Gain() is due after a level-up (the player listens; the store
  // cannot see the player).
  static inline wk::Event<> OnGain;
  // One level at most per call: surplus experience waits for the next call. Both sums saturate at
  // the ceilings above (and at 0).
  static void AddExp(int value);
  static void AddGold(int value);

  static int GetStatValue(StatType type);
  static int GetStatValueNext(StatType type);
  static int GetUpgradePrice(StatType type);
  static int StatLevel(StatType type);

  // The stored key of a stat's upgrade level ("HealthLevel", ...).
  static const char* LevelKey(StatType type);

 private:
  // The values of a new game, in memory only.
  static void SetDefaults();
};
