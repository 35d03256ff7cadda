/*
 * Runs a level's time limit as a routine that ticks once a second. Start looks the current level
 * up in two parallel lists and hands its limit to StartCountDown; CountDown lowers residualTime,
 * turns the alarm on and raises TimeRunOut at zero, which RunOut answers. Update only colours the
 * clock, reading the alarm state that the routine sets.
 */
#include "missions/Timer.h"

#include <cmath>

#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "missions/TaskController.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "player/PlayerController.h"

void Timer::Describe(wk::TypeBuilder<Timer>& t) {
  t.Field("timerText", &Timer::timerText)
      .Field("timerObj", &Timer::timerObj)
      .Field("levels", &Timer::levels)
      .Field("time", &Timer::time)
      .Field("playerController", &Timer::playerController)
      .Field("alarm_text_color", &Timer::alarm_text_color)
      .Field("alarm_frame_color", &Timer::alarm_frame_color)
      .Method("StartCountDown", &Timer::StartCountDown)
      .Method("AddTime", &Timer::AddTime);
}

void Timer::Start() {
  wk::Text* text = timerText.Get();
  wk::Entity* frame = timerObj.Get();
  if (text) text->entity().SetActive(false);
  if (frame) frame->SetActive(false);
  timerActive = false;
  anim = GetComponent<wk::Animator>();

  int remembered = -1;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] != StaticData::MissionLevel) continue;
    if (text) text->entity().SetActive(true);
    if (frame) frame->SetActive(true);
    timerActive = true;
    // Once per listing: a level listed twice runs the handler twice at run-out.
    TimeRunOut.Subscribe(this, [this] { RunOut(); });
    // The last listing wins: with levels 3, 5, 3 and level 3 running, the limit is time[2].
    remembered = int(i);
  }
  if (remembered >= 0) {
    if (size_t(remembered) >= time.size()) {
      wk::Log::Error("Timer: level " + std::to_string(levels[size_t(remembered)]) +
                     " is listed at index " + std::to_string(remembered) +
                     " but the time list has " + std::to_string(time.size()) + " entries");
      return;
    }
    StartCountDown(time[size_t(remembered)]);
  }
  MainConroller* mc = MainConroller::Instance();
  TaskController* tc =
      mc && mc->task_controller ? mc->task_controller.Get() : TaskController::Instance();
  if (tc) tc->OnComplete.Subscribe(this, [this] { missionComplete = true; });
}

void Timer::StartCountDown(float seconds) {
  totalTime = residualTime = seconds;
  if (wk::Text* t = timerText.Get()) t->SetText(TaskController::FormatTime(seconds));
  panic(false);
  // A restart must end the running routine first, or two of them would each take a second off per
  // second.
  StopRoutine("CountDown");
  StartRoutine("CountDown", CountDown());
}

void Timer::AddTime(float amountOfTime) {
  // Only the remainder grows; the alarm's quarter is still measured against totalTime. The text
  // follows at the next tick, and a countdown that has ended does not start again.
  residualTime += amountOfTime;
}

bool Timer::panic() const {
  const wk::Animator* a = anim.Get();
  return a ? a->GetBool("Panic") : panic_;
}

void Timer::panic(bool on) {
  panic_ = on;
  if (wk::Animator* a = anim.Get()) a->SetBool("Panic", on);
}

wk::Routine Timer::CountDown() {
  while (residualTime > 0) {
    co_await wk::WaitSeconds(1);
    residualTime -= 1;
    // The comparison is strict: of 60 seconds, 15 left is exactly 0.25 and stays calm, 14 sets the
    // alarm.
    if (residualTime / totalTime < 0.25f && !panic()) panic(true);
    UpdateText();
  }
  TimeRunOut.Raise();
}

void Timer::UpdateText() {
  // A limit with a fraction overshoots: 2.5 goes 1.5, 0.5, -0.5, and is shown as 0 after three
  // waits.
  if (residualTime < 0) residualTime = 0;
  if (wk::Text* t = timerText.Get()) t->SetText(TaskController::FormatTime(residualTime));
}

void Timer::RunOut() {
  if (missionComplete) {
    entity().SetActive(false);
    return;
  }
  PlayerController* p = playerController.Get();
  if (!p)
    if (MainConroller* mc = MainConroller::Instance()) p = mc->player.Get();
  if (p) p->Death();
}

void Timer::Update() {
  if (!timerActive) return;
  wk::Text* text = timerText.Get();
  wk::Image* frame = timerObj ? timerObj->GetComponent<wk::Image>() : nullptr;
  // The resting colours are taken once, before the first pulse is written, so every later blend
  // starts from them and not from an already tinted colour.
  if (!look_taken_) {
    if (text) rest_text_color_ = text->color;
    if (frame) rest_frame_color_ = frame->color;
    look_taken_ = true;
  }
  if (!panic()) return;
  // The alarm: two pulses a second, strongest on the second's turn.
  const double t = wk::Time::Now();
  // The pulse is 1 at t = 0, 0 at 0.25 and 1 again at 0.5. The text blends between 0.4 and 1, so
  // it keeps some alarm colour at the low point, while the frame returns fully to rest.
  const float pulse = 0.5f + 0.5f * float(std::cos(2.0 * 6.2831853 * t));
  if (text) text->color = glm::mix(rest_text_color_, alarm_text_color, 0.4f + 0.6f * pulse);
  if (frame) frame->color = glm::mix(rest_frame_color_, alarm_frame_color, pulse);
}
