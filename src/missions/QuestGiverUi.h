#pragma once
// One line of the quest panel: the quest's text, its count ("2/3") and a bar. A tap on the line
// makes its quest the current one, the one the arrow points at.
#include <string>

#include "platform/core/Event.h"
#include "platform/scene/World.h"
#include "platform/ui/Ui.h"

class QuestControll;

class QuestGiverUi : public wk::Component {
 public:
  wk::Event<QuestControll*> OnActivate;
  wk::Ref<wk::Button> SetActiveQuest;
  wk::Ref<QuestControll> questControll;
  wk::Ref<wk::Text> task;
  wk::Ref<wk::Text> progress;
  wk::Ref<wk::Slider> sliderComplete;

  static void Describe(wk::TypeBuilder<QuestGiverUi>& t);
  void OnEnable() override;

  void SetText(std::string text);
  // "{now}/{req}" and the bar at now / req (the bar's entity is not shown by this).
  void SetProgress(int now, int req);
  // No count: the text is emptied and the bar hidden.
  void HideProgress();
  void Init(QuestControll* quest);
};
