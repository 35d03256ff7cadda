#pragma once
// The clock of a timed level: counts down from the level's limit in game seconds, switches to its
// alarm look (the animator's bool "Panic") under a quarter of the time, and kills the player when
// the time is up before the mission is complete. A level without a limit keeps it hidden and idle.
#include <vector>

#include "platform/animation/AnimatorComponent.h"
#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class PlayerController;

class Timer : public wk::Component {
 public:
  wk::Ref<wk::Text> timerText;
  wk::EntityRef timerObj;
  std::vector<int> levels;
  std::vector<float> time;
  // The player to kill at run-out; the main controller's player when the scene gives none.
  wk::Ref<PlayerController> playerController;
  // The alarm look: the clock's text and frame pulse toward these while "Panic" is on.
  wk::Color alarm_text_color{1.0f, 0.25f, 0.2f, 1.0f};
  wk::Color alarm_frame_color{0.55f, 0.05f, 0.05f, 0.9f};

  float residualTime = 0;
  float totalTime = 0;
  bool timerActive = false;
  wk::Ref<wk::Animator> anim;
  bool missionComplete = false;
  wk::Event<> TimeRunOut;

  static void Describe(wk::TypeBuilder<Timer>& t);
  void Start() override;
  void Update() override;

  void StartCountDown(float seconds);
  void AddTime(float amountOfTime);
  bool panic() const;
  void panic(bool on);

 private:
  wk::Routine CountDown();
  void UpdateText();
  void RunOut();
  bool panic_ = false;
  bool look_taken_ = false;
  wk::Color rest_text_color_{1, 1, 1, 1};
  wk::Color rest_frame_color_{0, 0, 0, 0.5f};
};
