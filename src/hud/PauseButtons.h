#pragma once
// The buttons of a screen template reach the main controller through this: a template cannot
// name an entity of the scene it is placed in, so its buttons call these methods of its own root,
// which pass them to MainConroller::Instance() (Pause, Play, Restart, Menu, NextLevel, Rate).
#include "platform/scene/Component.h"

class PauseButtons : public wk::Component {
 public:
  static void Describe(wk::TypeBuilder<PauseButtons>& t);

  void Pause();
  void Play(bool showStick);
  void Restart();
  void Menu();
  void NextLevel();
  void Rate();
};
