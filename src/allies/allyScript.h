#pragma once
// A scene helper of some allies: it bounces off entities tagged "ally" (pushed back by the
// collision's impulse) and, when `isAlly`, keeps the first "Animal" inside its trigger as `enemy`
// until one leaves. Its other settings are carried by the scene data and read by nothing.
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"

class allyScript : public wk::Component {
 public:
  bool isAlly = false;
  wk::EntityRef enemy;

  static void Describe(wk::TypeBuilder<allyScript>& t);

  void OnCollisionEnter(const wk::Collision& c) override;
  void OnTriggerStay(wk::Collider& other) override;
  void OnTriggerExit(wk::Collider& other) override;
};
