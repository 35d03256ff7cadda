#pragma once
// Advances every live Animator once a frame, after routines and delayed calls, in the order the
// animators were switched on. Each one takes game or real time as it asks.
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/World.h"

namespace wk {

class Animator;

class AnimationService : public Service {
 public:
  void Animate(float game_dt, float real_dt) override;
  // Animators under switched-off entities (pooled copies, screens, flashes) are built as their
  // scene loads, so switching one on in play reads no controller file and makes nothing.
  void SceneLoaded(Scene& scene) override;

  // Called by Animator in OnEnable / OnDisable.
  void Register(Animator* animator);
  void Unregister(Animator* animator);

  // Live animators, switched-off slots not yet swept included.
  size_t SlotCount() const { return animators_.size(); }

 private:
  void Compact();
  void PrepareSwitchedOff(Entity& e);

  // Handles, not pointers: an event handler may switch any animator off, or queue its destroy,
  // while the list is being walked. Switching off leaves a null slot that the next frame sweeps.
  std::vector<Ref<Animator>> animators_;
  bool dirty_ = false;
};

}  // namespace wk
