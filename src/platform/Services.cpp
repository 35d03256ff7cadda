#include "platform/Services.h"

#include "platform/ads/AdService.h"
#include "platform/animation/AnimationService.h"
#include "platform/audio/AudioService.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsService.h"
#include "platform/ui/Ui.h"

namespace wk {

void InstallServices(World& world) {
  world.AddService(std::make_unique<InputService>());    // first: the frame reads fresh key edges
  world.AddService(std::make_unique<PhysicsService>());  // first after input: steps before the rest
  world.AddService(std::make_unique<AdService>());  // before the UI: an ad's close lifts its cover
  world.AddService(std::make_unique<ParticleService>());
  world.AddService(std::make_unique<AnimationService>());  // after routines: events, hooks
  world.AddService(std::make_unique<AudioService>());
  world.AddService(std::make_unique<UiService>());  // last: lays out after everything moved
}

}  // namespace wk
