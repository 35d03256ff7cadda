#pragma once
// A line of text on the screen that stays a while and then fades out ("Level UP!", missions).
#include <string>
#include <string_view>

#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class PopupInfo : public wk::Component {
 public:
  wk::Ref<wk::Text> label;
  float show_time = 2;
  float flash_time = 1;

  static void Describe(wk::TypeBuilder<PopupInfo>& t);
  // A new message replaces the one showing and restarts its timing.
  void Show(std::string text);
  // The same, writing into the label's own text: a message shown again and again (the player's
  // level hints) allocates nothing once the label has held it.
  void ShowText(std::string_view text);

 private:
  wk::Routine cr_Show();
};
