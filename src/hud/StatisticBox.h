#pragma once
// The statistics panel: the player level with its experience, the current stat values, and the
// herd: one icon per tamed ally and per offspring, with a hint while there are none.
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class StatisticBox : public wk::Component {
 public:
  wk::Ref<wk::Text> level;
  wk::Ref<wk::Text> health;
  wk::Ref<wk::Text> hunger;
  wk::Ref<wk::Text> energy;
  wk::Ref<wk::Text> attack;
  wk::Ref<wk::Text> armor;
  wk::Ref<wk::Text> regenHp;
  std::vector<wk::EntityRef> herd;
  std::vector<wk::EntityRef> breed;
  wk::Ref<wk::RectTransform> herd_parent;
  float herd_width_base = 100;
  wk::Ref<wk::Text> message_herd;
  wk::Ref<wk::Text> message_breed;
  wk::Ref<wk::Text> InfoLevlText;
  wk::Ref<wk::Slider> ExpSlider;

  static void Describe(wk::TypeBuilder<StatisticBox>& t);
  void Start() override { Show(); }

  void Show();
  // "lvl: {0} EXP: {1}/{2}"
  static std::string LevelLine(int level, int exp, int exp_total);
};
