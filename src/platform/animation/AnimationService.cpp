#include "platform/animation/AnimationService.h"

#include "platform/animation/AnimatorComponent.h"

namespace wk {

void AnimationService::Register(Animator* animator) {
  if (animator->service_slot_ >= 0) return;
  animator->service_slot_ = int(animators_.size());
  animators_.push_back(animator);
}

void AnimationService::Unregister(Animator* animator) {
  const int slot = animator->service_slot_;
  if (slot < 0) return;
  animator->service_slot_ = -1;
  if (size_t(slot) < animators_.size() && animators_[size_t(slot)] == animator) {
    animators_[size_t(slot)] = nullptr;
    dirty_ = true;
  }
}

void AnimationService::SceneLoaded(Scene& scene) {
  for (const auto& root : scene.roots()) PrepareSwitchedOff(*root);
}

void AnimationService::PrepareSwitchedOff(Entity& e) {
  if (e.active_self()) {
    for (const auto& child : e.children()) PrepareSwitchedOff(*child);
    return;
  }
  // Built switched off: the runtime stays disabled until OnEnable, and Awake finds it made.
  for (Animator* a : e.GetComponentsInChildren<Animator>(true)) a->Refresh();
}

void AnimationService::Compact() {
  size_t out = 0;
  for (size_t i = 0; i < animators_.size(); ++i) {
    Animator* a = animators_[i].Get();
    if (!a) continue;
    a->service_slot_ = int(out);
    animators_[out++] = animators_[i];
  }
  animators_.resize(out);
  dirty_ = false;
}

void AnimationService::Animate(float game_dt, float real_dt) {
  if (dirty_) Compact();
  // Animators switched on by a handler during this walk start next frame; nothing here may
  // compact the list, so slots stay where they are until the walk is over.
  const size_t n = animators_.size();
  for (size_t i = 0; i < n; ++i) {
    Animator* a = animators_[i].Get();
    if (!a || !a->IsActiveAndEnabled()) continue;
    a->Advance(game_dt, real_dt);
  }
}

}  // namespace wk
