#pragma once
// Moves the ad SDK and the web downloads on once per frame, at the frame's start and in real
// time: an advertisement plays, and a banner downloads, while game time stands still. Whatever
// their events call runs here, before any component's Update of the frame.
#include "platform/scene/World.h"

namespace wk {

class AdService : public Service {
 public:
  void BeginFrame() override;
  // The world goes: downloads still running end as cancelled, so none outlives its requester.
  ~AdService() override;
};

}  // namespace wk
