#pragma once
// Shows the rate-us dialog on screen: the panel is up exactly while the dialog is visible, and its
// buttons are the dialog's choices (one to five stars, "not now", "never ask again").
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class RateUsPanel : public wk::Component {
 public:
  wk::EntityRef panel;
  std::vector<wk::Ref<wk::Button>> stars;  // one star first
  wk::Ref<wk::Button> notNow;
  wk::Ref<wk::Button> never;
  wk::Ref<wk::Text> title;

  static void Describe(wk::TypeBuilder<RateUsPanel>& t);
  void OnEnable() override;
  void Update() override;
};
