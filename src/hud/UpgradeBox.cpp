/*
 * Sells stat levels for gold and keeps the rows in step with StaticData. Init maps each stat to
 * its row, Show redraws from the stored levels, and IncreaseStat changes those levels, then saves
 * and redraws. Init has to come before Show, which walks the map and would otherwise update no
 * row.
 */
#include "hud/UpgradeBox.h"

#include <string>

#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "hud/UpgradePlayer.h"
#include "platform/core/Log.h"

void UpgradeBox::Describe(wk::TypeBuilder<UpgradeBox>& t) {
  t.Field("health", &UpgradeBox::health)
      .Field("hunger", &UpgradeBox::hunger)
      .Field("energy", &UpgradeBox::energy)
      .Field("damage", &UpgradeBox::damage)
      .Field("armor", &UpgradeBox::armor)
      .Field("regenHp", &UpgradeBox::regenHp)
      .Field("gold", &UpgradeBox::gold)
      .Field("mainGold", &UpgradeBox::mainGold)
      .Field("crit", &UpgradeBox::crit)
      .Field("crit_locked", &UpgradeBox::crit_locked)
      .Field("crit_unlocked", &UpgradeBox::crit_unlocked)
      .Field("statisticBox", &UpgradeBox::statisticBox)
      .Method("Init", &UpgradeBox::Init)
      .Method("Show", &UpgradeBox::Show)
      .Method("IncreaseStat", &UpgradeBox::IncreaseStat);
}

void UpgradeBox::Init() {
  items.clear();
  // Indexed by the number of the StatType, so this order must match the enum; a swapped pair would
  // show one stat's price in the other's row.
  const wk::Ref<UpgradeItem>* rows[] = {&health, &hunger, &energy, &damage, &armor, &regenHp};
  for (StatType t : kAllStats) items[t] = rows[int(t)]->Get();
  Show();
}

void UpgradeBox::Show() {
  const std::string g = std::to_string(StaticData::GoldCurrent);
  if (wk::Text* t = gold.Get()) t->SetText(g);
  if (wk::Text* t = mainGold.Get()) t->SetText(g);
  for (auto& [stat, item] : items) {
    if (!item) continue;
    const int level = StaticData::StatLevel(stat);
    // Level 3 gives 0.3, and level 10 gives exactly 1, which the row takes as the last level.
    item->SetValue(float(level) / 10.0f, StaticData::GetUpgradePrice(stat),
                   StaticData::GetStatValueNext(stat));
  }
  // Strictly above: level 20 still shows locked, level 21 unlocked.
  if (wk::Image* c = crit.Get())
    c->sprite = StaticData::PlayerLevel > kCritLevel ? crit_unlocked : crit_locked;
}

void UpgradeBox::IncreaseStat(int s_type) {
  // The number comes from the scene's button binding: one outside the six stats is bad data.
  if (s_type < 0 || s_type > 5) {
    wk::Log::Error("UpgradeBox.IncreaseStat: no stat number " + std::to_string(s_type));
    return;
  }
  const StatType stat = StatType(s_type);
  // Read before the level rises, so the price is that of the level being bought.
  const int price = StaticData::GetUpgradePrice(stat);
  if (StaticData::GoldCurrent < price) return;
  // The hidden button is not the only way in (a bound call, a script): the last level stays the
  // last, and no gold goes for nothing.
  if (StaticData::StatLevel(stat) >= StaticData::kMaxStatLevel) return;
  StaticData::GoldCurrent -= price;
  StaticData::StatLevels[stat] = StaticData::StatLevel(stat) + 1;
  // Told after the level is raised, so the receiver already finds the new one in StaticData.
  if (UpgradePlayer::StatIncreased) UpgradePlayer::StatIncreased(stat);
  StaticData::Save();
  Show();
  if (StatisticBox* s = statisticBox.Get()) s->Show();
  if (MainConroller* main = MainConroller::Instance()) main->ShowGold();
}
