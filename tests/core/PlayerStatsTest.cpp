/*
 * Drives PlayerStats through its setters and compares the change events it sends, in order, with a
 * written list. Values are clamped between 0 and the stat's maximum before they are stored, and
 * the event carries the stored value, not the requested one. A Recorder subscribes after
 * construction, so it sees only later changes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/PlayerStats.h"
#include "platform/core/Log.h"

namespace {

struct Recorder {
  std::vector<std::pair<StatType, int>> events;
  wk::Connections subs;
  explicit Recorder(PlayerStats& s) {
    // The callback captures this, so a Recorder must not be copied or moved while subscribed.
    s.OnValueChanged.Subscribe(subs, [this](StatType t, int v) { events.push_back({t, v}); });
  }
};

TEST(PlayerStats, ChangesClampAndReportTheStoredValue) {
  PlayerStats s(80, 200, 200, 20, 1, 5);
  Recorder r(s);
  s.SetCurrentValue(StatType::hunger, 190);
  // 190 + 50 is 240, cut to the maximum of 200.
  s.AddValue(StatType::hunger, 50);
  EXPECT_EQ(s.GetCurrentValue(StatType::hunger), 200);
  s.SetCurrentValue(StatType::health, 10);
  s.AddValue(StatType::health, -30);
  EXPECT_EQ(s.Item(StatType::health), 0);
  s.SetCurrentValue(StatType::hunger, 0);
  s.Decriment(StatType::hunger);  // at 0: stays 0, still reported
  s.Incriment(StatType::energy);  // at max
  const std::vector<std::pair<StatType, int>> want = {
      {StatType::hunger, 190}, {StatType::hunger, 200}, {StatType::health, 10},
      {StatType::health, 0},   {StatType::hunger, 0},   {StatType::hunger, 0},
      {StatType::energy, 200}};
  EXPECT_EQ(r.events, want);
}

TEST(PlayerStats, IndexerReportsOnlyConsumableStats) {
  PlayerStats s(80, 200, 200, 20, 5, 5);
  Recorder r(s);
  s.Item(StatType::health, 250);
  EXPECT_EQ(s.GetCurrentValue(StatType::health), 80);
  s.Item(StatType::armor, 3);
  EXPECT_EQ(s.GetCurrentValue(StatType::armor), 3);
  s.SetCurrentValue(StatType::armor, 3);
  // 250 was cut to 80. The single armor event comes from SetCurrentValue, as the indexer stays
  // silent for armor.
  const std::vector<std::pair<StatType, int>> want = {{StatType::health, 80}, {StatType::armor, 3}};
  EXPECT_EQ(r.events, want);
}

TEST(PlayerStats, SetMaxValueDoesNotClampUntilTheNextWrite) {
  PlayerStats s(80, 200, 200, 20, 1, 5);
  Recorder r(s);
  s.SetMaxValue(StatType::health, 50);
  EXPECT_EQ(s.GetCurrentValue(StatType::health), 80);
  EXPECT_TRUE(r.events.empty());
  // Adding 0 is still a write, so it brings 80 down to the new maximum of 50.
  s.AddValue(StatType::health, 0);
  EXPECT_EQ(s.GetCurrentValue(StatType::health), 50);
}

TEST(PlayerStats, MapBlockRefusesMissingStatsWithALoggedError) {
  PlayerStats s(std::map<StatType, int>{{StatType::damage, 7}});
  EXPECT_EQ(s.GetMaxValue(StatType::damage), 7);
  wk::Log::Capture cap;
  EXPECT_EQ(s.GetCurrentValue(StatType::health), 0);
  s.SetCurrentValue(StatType::health, 3);
  EXPECT_EQ(cap.Errors(), 2);
  // The refused write must not create the key either.
  EXPECT_EQ(s.current_values.count(StatType::health), 0u);
}

}  // namespace
