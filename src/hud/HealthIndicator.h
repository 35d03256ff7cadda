#pragma once
// The health bar floating over an animal: a background and a fill scaled to the share of health
// left, turned to the player's camera about the vertical axis, faded in and out.
#include "platform/core/Math.h"
#include "platform/graphics/Shape.h"
#include "platform/scene/Component.h"

class HealthIndicator : public wk::Component {
 public:
  wk::Ref<wk::Shape> sr_fill;
  wk::Ref<wk::Shape> sr_back;
  float anim_time = 0.5f;
  wk::EntityRef fill_trans;
  float base_x_scale = 1;
  float x_scale = 1;
  wk::Vec3 tmp_vect{1, 1, 1};
  bool inited = false;

  static void Describe(wk::TypeBuilder<HealthIndicator>& t);
  void Update() override;

  void Init();
  float value() const { return base_x_scale != 0 ? x_scale / base_x_scale : 0.0f; }
  void value(float v);
  void Show();
  void Hide();
  // Whether anything draws the bar this frame (it is turned only then).
  bool Drawn() const;

 private:
  wk::Routine cr_Show();
  wk::Routine cr_Hide();
  void SetAlpha(float a);
};
