#pragma once
// The trigger volume around the player that reports interactables coming into and going out of
// its range. Colliders whose entity carries no interactable are ignored.
#include <functional>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "player/IInterractable.h"

class InterractableSercher : public wk::Component {
 public:
  wk::Event<IInterractable*> OnObjectEnter;
  wk::Event<IInterractable*> OnObjectExit;

  static void Describe(wk::TypeBuilder<InterractableSercher>&) {}

  void Init(std::function<void(IInterractable*)> OnEnter,
            std::function<void(IInterractable*)> OnExit);

  void OnTriggerEnter(wk::Collider& other) override;
  void OnTriggerExit(wk::Collider& other) override;

  // What a contact with `other` reports; also the way in for code that moves things by hand.
  void Enter(wk::Entity& other);
  void Exit(wk::Entity& other);

 protected:
  // The enemies variant narrows what passes.
  virtual bool Accepts(const wk::Entity&) const { return true; }

 private:
  wk::Connection enter_sub_;
  wk::Connection exit_sub_;
};
