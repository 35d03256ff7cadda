#pragma once
// A young animal the player leads home to its mother. From the start it runs after the player
// whenever the player is farther than `Sqr_Range` (squared units) and stands idle near it
// otherwise; the radar shows it as a friend. On touching an entity tagged "Mother" it turns to
// her, walks up to her and, three game seconds after arriving, completes the level's mission.
// There is no way back to following the player.
#include "platform/animation/AnimatorComponent.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"

class FollwingAnimals : public wk::Component {
 public:
  float Sqr_Range = 25;
  float rotation_speed = 2;
  float move_speed = 0;
  bool out_of_range_ = false;
  float distance = 0;
  wk::EntityRef myTransform;
  wk::Ref<wk::Animator> anim;
  wk::EntityRef target;
  wk::Quat target_rotation{1, 0, 0, 0};
  bool TofindMother = false;

  static constexpr float kCheckRangePeriod = 1.0f;
  static constexpr float kCompleteDelay = 3.0f;

  static void Describe(wk::TypeBuilder<FollwingAnimals>& t);

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(wk::Collider& other) override;

  bool out_of_range() const { return out_of_range_; }
  void out_of_range(bool v);
  wk::Transform& MyTransform();
  // The squared distance within which it has arrived at its mother: the square of the radius of
  // the circle it runs at full turn, plus one.
  float ArrivalLimit() const;
  void inv_Complete();

 private:
  wk::Routine cr_CheckRange();
  wk::Routine cr_Check();
  float PlayerSpeed() const;
  wk::Ref<wk::Rigidbody> body_;
};
