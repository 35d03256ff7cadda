#pragma once
// The quest window a quest giver opens: one quest drawn at random from the quest list, its text
// and reward, accept or cancel. Open, it pauses the game; either button resumes it.
#include <vector>

#include "platform/scene/World.h"
#include "platform/ui/Ui.h"

class TaskGiverWindows : public wk::Component {
 public:
  wk::Ref<wk::Button> AcceptQuest;
  std::vector<wk::Ref<wk::Button>> Cancels;
  wk::Ref<wk::Text> Description;
  // Optional: the offered quest's gold ("Reward: 60").
  wk::Ref<wk::Text> Reward;
  // The offered quest's index in the quest list.
  int _idQuest = 0;

  static void Describe(wk::TypeBuilder<TaskGiverWindows>& t);
  void OnEnable() override;

  void Accept();
  void CloseWindows();
};
