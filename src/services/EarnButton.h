#pragma once
// A button that pays 50 gold for a rewarded video. It can be pressed only while the SDK has a
// video ready, and pays only for a video that granted its reward.
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class EarnButton : public wk::Component {
 public:
  wk::Ref<wk::Text> moneyText;
  wk::Ref<wk::Button> earnButton;

  static constexpr int kReward = 50;

  static void Describe(wk::TypeBuilder<EarnButton>& t);
  void OnEnable() override;
  void Update() override;

  void EarnButtonHandler();
  void GiveReward();

 private:
  void ShowMoney();
};
