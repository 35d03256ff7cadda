/*
 * Turns trigger contacts into events: the entity touched must pass Accepts, then its first live
 * interactable component is looked up and raised to the handlers given to Init.
 */
#include "player/InterractableSercher.h"

#include "platform/physics/Collider.h"

void InterractableSercher::Init(std::function<void(IInterractable*)> OnEnter,
                                std::function<void(IInterractable*)> OnExit) {
  // A second Init (a reloaded player) replaces the handlers instead of doubling them.
  enter_sub_.Disconnect();
  exit_sub_.Disconnect();
  // An empty function is not subscribed, so a caller may listen to one side only.
  if (OnEnter) enter_sub_ = OnObjectEnter.Subscribe(std::move(OnEnter));
  if (OnExit) exit_sub_ = OnObjectExit.Subscribe(std::move(OnExit));
}

void InterractableSercher::OnTriggerEnter(wk::Collider& other) {
  Enter(other.entity());
}

void InterractableSercher::OnTriggerExit(wk::Collider& other) {
  Exit(other.entity());
}

void InterractableSercher::Enter(wk::Entity& other) {
  if (!Accepts(other)) return;
  if (IInterractable* x = FindInterractable(other)) OnObjectEnter.Raise(x);
}

void InterractableSercher::Exit(wk::Entity& other) {
  if (!Accepts(other)) return;
  // Looked up anew on leaving, so an entity whose interactable has been destroyed meanwhile raises
  // nothing.
  if (IInterractable* x = FindInterractable(other)) OnObjectExit.Raise(x);
}
