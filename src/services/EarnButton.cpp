#include "services/EarnButton.h"

#include <string>

#include "core/StaticData.h"
#include "platform/core/Log.h"
#include "services/VHAdsManager.h"

void EarnButton::Describe(wk::TypeBuilder<EarnButton>& t) {
  t.Field("moneyText", &EarnButton::moneyText)
      .Field("earnButton", &EarnButton::earnButton)
      .Method("EarnButtonHandler", &EarnButton::EarnButtonHandler)
      .Method("GiveReward", &EarnButton::GiveReward);
}

void EarnButton::OnEnable() {
  if (wk::Button* b = earnButton.Get()) {
    b->RemoveAllListeners();
    b->AddListener(this, [this] { EarnButtonHandler(); });
  }
  ShowMoney();
}

void EarnButton::Update() {
  if (wk::Button* b = earnButton.Get()) b->interactable = VHAdsManager::IsAvailableRewarded();
}

void EarnButton::EarnButtonHandler() {
  VHAdsManager* ads = VHAdsManager::Instance();
  if (!ads) return;
  // The handler holds a handle, not `this`: the button's scene may be gone when the video ends.
  ads->ShowRewarded(
      [self = wk::Ref<EarnButton>(this)] {
        if (EarnButton* b = self.Get()) b->GiveReward();
      },
      {});
}

void EarnButton::GiveReward() {
  wk::Log::Info("GiveReward");
  // Kept in memory; it reaches the stored settings with the next save of the progression.
  StaticData::GoldCurrent = StaticData::GoldCurrent > StaticData::kMaxGold - kReward
                                ? StaticData::kMaxGold
                                : StaticData::GoldCurrent + kReward;
  ShowMoney();
}

void EarnButton::ShowMoney() {
  if (wk::Text* t = moneyText.Get()) t->SetText(std::to_string(StaticData::GoldCurrent));
}
