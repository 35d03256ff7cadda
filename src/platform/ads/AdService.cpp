/*
 * Polls web downloads, then advances the ad SDK by unscaled time, at each frame's start.
 */
#include "platform/ads/AdService.h"

#include "platform/ads/AdSdk.h"
#include "platform/core/Time.h"
#include "platform/web/Web.h"

namespace wk {

void AdService::BeginFrame() {
  Web::Poll();
  AdSdk::Current().Update(Time::UnscaledDelta());
}

AdService::~AdService() {
  Web::Shutdown();
}

}  // namespace wk
