/*
 * Runs a won mission's reward from entrance to payment. Show resets the state for a new showing,
 * the animator's event starts the count-up, and Credit pays the reward when the count ends or the
 * screen goes away, whichever is first. Doubling is a separate payment of the same amount, tied to
 * its showing by a number. The flags owed_ and doubled_ keep each payment to one per showing.
 */
#include "hud/WinScreen.h"

#include <algorithm>
#include <string>

#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "hud/PausePanel.h"
#include "hud/Sounder.h"
#include "platform/ads/RateUs.h"
#include "platform/core/Time.h"

void WinScreen::Describe(wk::TypeBuilder<WinScreen>& t) {
  t.Field("money", &WinScreen::money)
      .Field("mainGold", &WinScreen::mainGold)
      .Field("anim", &WinScreen::anim)
      .Field("NextLevel", &WinScreen::NextLevel)
      .Field("DoubleReward", &WinScreen::DoubleReward)
      .Field("money_anim_time", &WinScreen::money_anim_time)
      .Field("reward", &WinScreen::reward)
      .Field("panel", &WinScreen::panel)
      .Method("Show", &WinScreen::Show)
      .Method("GetDoubleReward", &WinScreen::GetDoubleReward)
      .Method("DoubleReaward", &WinScreen::DoubleReaward)
      .Method("AE_ShowMoney", &WinScreen::AE_ShowMoney)
      .Method("Close", &WinScreen::Close);
}

void WinScreen::Show(int new_reward) {
  if (MainConroller* main = MainConroller::Instance()) main->Pause();
  if (wk::Entity* next = NextLevel.Get())
    next->SetActive(StaticData::MissionLevel < StaticData::MaxLevel);
  entity().SetActive(true);
  if (Sounder* s = Sounder::Instance()) s->Play("event");
  // Has to run before reward is overwritten, because Credit pays whatever reward holds.
  Credit();  // a showing cut short by a new one keeps its reward
  reward = new_reward;
  ++showing_;
  doubled_ = false;
  owed_ = true;
  if (wk::Text* m = money.Get()) m->SetText("0");
  ShowGold();
  if (wk::Animator* a = anim.Get()) a->Play("WinScreen");
  const int level = StaticData::MissionLevel;
  // Odd levels from 5 on: 5, 7, 9.
  if (level >= 5 && level % 2 == 1) wk::RateUsDialog::Instance().Show();
  if (wk::Button* b = DoubleReward.Get()) b->entity().SetActive(true);
}

void WinScreen::OnEnable() {
  OpenScreens::Opened(entity());
  OpenScreens::MarkEndScreen(entity());
  if (wk::Button* b = DoubleReward.Get()) {
    // Cleared first, so that enabling the screen again does not stack listeners and ask for
    // several videos on one press.
    b->RemoveAllListeners();
    b->AddListener(this, [this] { GetDoubleReward(); });
  }
}

void WinScreen::Update() {
  wk::Entity* p = panel.Get();
  wk::Animator* a = anim.Get();
  if (!p || !a) return;
  // Outside the entrance state the panel is held at the small starting scale.
  float k = kPopFrom;
  if (a->IsInState("WinScreen")) {
    const wk::StateInfo s = a->CurrentStateInfo();
    const float u = std::clamp(s.normalized_time * s.length / kPopSeconds, 0.0f, 1.0f);
    // Ease out with a small overshoot, so the panel lands rather than stops.
    const float back = 1.0f + 2.2f * (u - 1) * (u - 1) * (u - 1) + 1.2f * (u - 1) * (u - 1);
    // At u = 0 back is 0 and k is 0.6; at u = 0.5 back is 1.025 and k is 1.01, just past full
    // size; at u = 1 both are 1.
    k = kPopFrom + (1.0f - kPopFrom) * back;
  }
  const wk::Vec3 now = p->transform().local_scale();
  if (now.x != k) p->transform().set_local_scale(wk::Vec3(k, k, 1));
}

void WinScreen::GetDoubleReward() {
  if (!ShowRewarded) return;
  // The ads manager outlives the scene: the action holds a handle, not the screen itself.
  const wk::ComponentHandle self(this);
  // Copied at the request, to be compared with the number current when the video ends.
  const int showing = showing_;
  ShowRewarded([self, showing] {
    auto* screen = static_cast<WinScreen*>(self.Get());
    if (screen && screen->showing_ == showing) screen->DoubleReaward();
  });
}

void WinScreen::DoubleReaward() {
  // One doubling per showing, even when the network reports the same reward twice.
  if (doubled_) return;
  doubled_ = true;
  if (wk::Text* m = money.Get()) m->SetText(std::to_string(2LL * reward));
  // Only the second half: the first comes from Credit. A reward of 50 shows 100 and is paid as 50
  // and 50.
  StaticData::AddGold(reward);
  ShowGold();
  if (wk::Button* b = DoubleReward.Get()) b->entity().SetActive(false);
}

void WinScreen::Close() {
  entity().SetActive(false);
}

void WinScreen::AE_ShowMoney() {
  // A repeated event restarts the count instead of leaving two routines writing the same label.
  StopRoutine("cr_MoneyTick");
  StartRoutine("cr_MoneyTick", cr_MoneyTick());
}

int WinScreen::CountedUp(float t, float duration, int reward) {
  // Also keeps a zero duration out of the division. Otherwise 0.25 s of 1 s with a reward of 150
  // gives 37.
  if (duration <= 0 || t >= duration) return reward;
  // Truncated toward zero, in double so a large reward does not lose its last digits.
  return int(double(t) / double(duration) * double(reward));
}

wk::Routine WinScreen::cr_MoneyTick() {
  float t = 0;
  while (t < money_anim_time) {
    if (wk::Text* m = money.Get())
      m->SetText(std::to_string(CountedUp(t, money_anim_time, reward)));
    co_await wk::NextFrame();
    t += wk::Time::UnscaledDelta();
  }
  // The loop ends without drawing its last step, so the full amount is written here.
  if (wk::Text* m = money.Get()) m->SetText(std::to_string(reward));
  Credit();
}

void WinScreen::Credit() {
  if (!owed_) return;
  // Cleared before paying: the count-up, a new showing, OnDisable and OnDestroy all call Credit,
  // and only the first of them pays.
  owed_ = false;
  StaticData::AddGold(reward);  // adds and saves
  ShowGold();
}

void WinScreen::OnDisable() {
  OpenScreens::Closed(entity());
  Credit();
}

void WinScreen::OnDestroy() {
  Credit();
}

void WinScreen::ShowGold() {
  const std::string g = std::to_string(StaticData::GoldCurrent);
  if (wk::Text* t = mainGold.Get()) t->SetText(g);
  if (MainConroller* main = MainConroller::Instance()) main->ShowGold();
}
