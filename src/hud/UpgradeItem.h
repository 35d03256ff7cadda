#pragma once
// One row of the upgrade panel: the price of the next level, what it adds (or "MAX"), and its buy
// button, hidden at the last level.
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class UpgradeItem : public wk::Component {
 public:
  wk::Ref<wk::Text> price_label;
  wk::EntityRef button;
  wk::Ref<wk::Text> UpgradeText;
  // The stat's level as a bar, 0.1 per level.
  wk::Ref<wk::Slider> slider;

  static void Describe(wk::TypeBuilder<UpgradeItem>& t);
  // percentage = level / 10; exactly 1 is the last level.
  void SetValue(float percentage, int price, int value);
};
