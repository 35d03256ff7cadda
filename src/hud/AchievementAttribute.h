#pragma once
// One row of the achievements panel: the achievement's title, text and progress, and the button
// that pays its gold once. The row moves to the top when achieved and down to place 20 when its
// gold is collected; the achievements controller fills it and picks its look.
//
// The title is the key: collecting stores name + "bool", so the title must stay the achievement's
// name letter for letter.
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class AchievementAttribute : public wk::Component {
 public:
  int CountMoney = 0;
  wk::Ref<wk::Button> getButton;
  wk::Ref<wk::Text> NameAchievement;
  wk::Ref<wk::Text> TextAchievement;
  wk::Ref<wk::Text> Progress;
  // The collected mark.
  wk::EntityRef ImageReward;
  // Optional: the text on the button showing CountMoney ("+50"), refreshed by Init.
  wk::Ref<wk::Text> CountMoneyText;
  // The button keeps its disabled tint white, so its picture shows whether there is gold to take:
  // `ready_color` while it can be collected, `idle_color` before and after.
  wk::Color idle_color{0.36f, 0.4f, 0.38f, 1};
  wk::Color ready_color{0.88f, 0.65f, 0.15f, 1};

  // Where a collected row goes among its siblings.
  static constexpr int kCollectedIndex = 20;

  static void Describe(wk::TypeBuilder<AchievementAttribute>& t);

  // Counting: no mark, button off.
  void NoActive();
  // Achieved: first row, no mark, button on.
  void Active();
  // Collected: mark shown, button off, the row moved down.
  void GetReward();
  // Takes the button's click for the reward, dropping what code added before.
  void Init();

 private:
  void OnGetReward();
  void DisabledColorWhite();
  void PaintButton(const wk::Color& c);
};
