#pragma once
// The screen of a won mission (and, as a second copy, of a completed quest): pauses the game,
// plays its entrance, counts the reward up into the player's gold and offers to double it for a
// rewarded video. Everything on it runs on real time, since it is shown with game time stopped:
// the "WinScreen" state of its animator is an unscaled one, and its event AE_ShowMoney starts the
// count-up. The animator must sit on the screen's own entity (events reach that entity only).
#include <functional>

#include "platform/animation/AnimatorComponent.h"
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class WinScreen : public wk::Component {
 public:
  wk::Ref<wk::Text> money;
  wk::Ref<wk::Text> mainGold;
  wk::Ref<wk::Animator> anim;
  wk::EntityRef NextLevel;
  wk::Ref<wk::Button> DoubleReward;
  float money_anim_time = 1;
  int reward = 0;
  // The panel that pops in with the entrance (optional; the screen itself when unset).
  wk::EntityRef panel;

  // How the panel pops in: from this scale to 1 over the first kPopSeconds of "WinScreen".
  static constexpr float kPopFrom = 0.6f;
  static constexpr float kPopSeconds = 0.35f;

  // Asks the ads manager for a rewarded video; `completed` runs only once the video has granted
  // its reward. Set by the game at start-up; unset, no video is ever shown.
  static inline void (*ShowRewarded)(std::function<void()> completed) = nullptr;

  static void Describe(wk::TypeBuilder<WinScreen>& t);
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  void Show(int reward);
  void GetDoubleReward();
  void DoubleReaward();
  void AE_ShowMoney();
  // Hides the screen (the quest screen's continue button; play resumes through the main
  // controller's Play, bound beside it).
  void Close();

  // What the count-up shows after `t` seconds of `duration` (the whole reward once t reaches it).
  static int CountedUp(float t, float duration, int reward);
  // Whether this showing's reward was doubled already.
  bool doubled() const { return doubled_; }

 private:
  wk::Routine cr_MoneyTick();
  // Credits the counted reward (once per showing) and shows the new gold.
  void Credit();
  void ShowGold();

  // Each showing has its own number: a rewarded video that ends after the screen was shown
  // again (or closed) must not double the new reward.
  int showing_ = 0;
  bool doubled_ = false;
  // The reward of this showing is still to be credited: leaving the screen before the count-up
  // ends (the next-level button is up at once) credits it then, so no reward is ever lost.
  bool owed_ = false;
};
