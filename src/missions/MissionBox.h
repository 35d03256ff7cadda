#pragma once
// The mission box of the HUD: the current mission's text, its count done out of the count
// required, and a bar. Only the mission controller drives it.
#include <string>

#include "platform/scene/Component.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

class MissionBox : public wk::Component {
 public:
  wk::Ref<wk::Text> task;
  wk::Ref<wk::Text> progress;
  wk::Ref<wk::Slider> sliderComplete;

  static void Describe(wk::TypeBuilder<MissionBox>& t);

  void SetText(std::string text);
  // "{now}/{req}" and the bar at now / req; a count of 0 required shows a full bar.
  void SetProgress(int now, int req);
  void HideProgress();
};
