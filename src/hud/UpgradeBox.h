#pragma once
// The upgrade panel: the six stats with the price and gain of their next level, bought with gold,
// up to level 10. Each row's buy button calls IncreaseStat with the stat's number (StatType).
#include <map>

#include "core/StatType.h"
#include "hud/StatisticBox.h"
#include "hud/UpgradeItem.h"
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class UpgradeBox : public wk::Component {
 public:
  wk::Ref<UpgradeItem> health;
  wk::Ref<UpgradeItem> hunger;
  wk::Ref<UpgradeItem> energy;
  wk::Ref<UpgradeItem> damage;
  wk::Ref<UpgradeItem> armor;
  wk::Ref<UpgradeItem> regenHp;
  wk::Ref<wk::Text> gold;
  wk::Ref<wk::Text> mainGold;
  wk::Ref<wk::Image> crit;
  wk::AssetRef crit_locked;
  wk::AssetRef crit_unlocked;
  wk::Ref<StatisticBox> statisticBox;

  // Built by Init: the rows by stat, in the order health, hunger, energy, damage, armor, regenHp.
  std::map<StatType, UpgradeItem*> items;

  // Above this player level the emblem shows unlocked.
  static constexpr int kCritLevel = 20;

  static void Describe(wk::TypeBuilder<UpgradeBox>& t);
  void Awake() override { Init(); }

  void Init();
  void Show();
  void IncreaseStat(int s_type);
};
