/*
 * Hooks the services into the program: one function gives the component types their names in the
 * registry, the other zeroes the ad counts and adds two report fields. The fields are lambdas that
 * capture nothing and read the current state when called.
 */
#include "services/ServicesTypes.h"

#include "platform/app/Report.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"
#include "services/CrossPromoBanner.h"
#include "services/EarnButton.h"
#include "services/RateUsData.h"
#include "services/RateUsPanel.h"
#include "services/URLsManager.h"
#include "services/VHAdsManager.h"
#include "services/VHSocialButtons.h"

void RegisterServicesTypes(wk::TypeRegistry& r) {
  r.Add<VHAdsManager>("VHAdsManager");
  r.Add<EarnButton>("EarnButton");
  r.Add<CrossPromoBanner>("CrossPromoBanner");
  r.Add<VHSocialButtons>("VHSocialButtons");
  r.Add<URLsManager>("URLsManager");
  r.Add<RateUsData>("RateUsData");
  r.Add<RateUsPanel>("RateUsPanel");
}

void InstallServices() {
  // The counts are static and belong to no single manager, so a fresh start has to clear them.
  VHAdsManager::ResetCounts();
  wk::Report::Add("ads", [] {
    const VHAdsManager::Counts& c = VHAdsManager::counts();
    return nlohmann::json{
        {"interstitials", c.interstitials}, {"rewarded", c.rewarded}, {"rewards", c.rewards}};
  });
  wk::Report::Add("banner", [] {
    wk::World* w = wk::World::TryCurrent();
    if (!w) return nlohmann::json(nullptr);
    // The first banner with an entry on show is reported; with none, or without a world, the field
    // is null.
    for (CrossPromoBanner* b : w->FindObjectsOfType<CrossPromoBanner>())
      if (const CrossGame* g = b->Shown())
        return nlohmann::json{{"bundle", g->bundle}, {"img", g->img}, {"url", b->bannerAppURL}};
    return nlohmann::json(nullptr);
  });
}
