#include "services/ServicesTypes.h"

#include "platform/app/Report.h"
#include "platform/scene/Component.h"
#include "services/EarnButton.h"
#include "services/VHAdsManager.h"

void RegisterServicesTypes(wk::TypeRegistry& r) {
  r.Add<VHAdsManager>("VHAdsManager");
  r.Add<EarnButton>("EarnButton");
}

void InstallServices() {
  VHAdsManager::ResetCounts();
  wk::Report::Add("ads", [] {
    const VHAdsManager::Counts& c = VHAdsManager::counts();
    return nlohmann::json{
        {"interstitials", c.interstitials}, {"rewarded", c.rewarded}, {"rewards", c.rewards}};
  });
}
