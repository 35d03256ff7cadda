#pragma once
// Turns its entity at constant speeds about its own axes (windmill sails, a water wheel), in
// degrees per game second.
#include "platform/scene/Component.h"

class MyRotation : public wk::Component {
 public:
  float xRotation = 0;
  float yRotation = 0;
  float zRotation = 0;

  static void Describe(wk::TypeBuilder<MyRotation>& t);
  void Update() override;
};
