/*
 * Stands between the game and the ad SDK: it loads interstitials and rewarded videos, shows them
 * one at a time and holds the game while a network ad is up. The first instance survives scene
 * loads and subscribes to the SDK's events, whose handlers release the game and ask for the next
 * ad. showing_ ties this together: Cover sets it, Uncover and CloseFakeAd clear it, and the
 * network panel follows it. Where the fake panel is used, callbacks run at once and time and sound
 * keep going.
 */
#include "services/VHAdsManager.h"

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/app/AppServices.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/World.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiService.h"

namespace {

// Looked up on each use, so a call goes to the SDK that is current then, while subscriptions stay
// with the one that was current when they were made.
wk::AdSdk& Sdk() {
  return wk::AdSdk::Current();
}

// The development build's fake panel. Headless runs are the same game in every build (one
// determinism golden holds for Debug and Release, and no one is there to close a panel), so there
// it is used only when the stored settings ask for a development build in so many words.
bool UsesFakePanel() {
  if (!wk::App::Headless()) return wk::App::IsDevelopmentBuild();
  return wk::Prefs::Installed() && wk::Prefs::HasKey("app.development_build") &&
         wk::App::IsDevelopmentBuild();
}

}  // namespace

void VHAdsManager::Describe(wk::TypeBuilder<VHAdsManager>& t) {
  t.Field("isNeedBanner", &VHAdsManager::isNeedBanner)
      .Field("interstitialUnitId", &VHAdsManager::interstitialUnitId)
      .Field("rewardedUnitId", &VHAdsManager::rewardedUnitId)
      .Field("bannerUnitId", &VHAdsManager::bannerUnitId)
      .Field("bannerPosition", &VHAdsManager::bannerPosition)
      .Field("isUsedMediationSdk", &VHAdsManager::isUsedMediationSdk)
      .Method("ShowBanner", &VHAdsManager::ShowBanner)
      .Method("HideBanner", &VHAdsManager::HideBanner)
      .Method("CreateBanner", &VHAdsManager::CreateBanner)
      .Method("CloseFakeAd", &VHAdsManager::CloseFakeAd)
      .Method("LoadInterstitial", &VHAdsManager::LoadInterstitial)
      .Method("LoadRewardedAd", &VHAdsManager::LoadRewardedAd);
}

void VHAdsManager::ResetCounts() {
  counts_ = Counts{};
}

void VHAdsManager::Awake() {
  if (VHAdsManager* live = cInstance.Get(); !live) {
    wk::World::Current().DontDestroyOnLoad(&entity());
    cInstance = this;
  } else if (live != this) {
    wk::World::Current().Destroy(&entity());
    // A later copy must stop before it looks up panels or adds listeners.
    return;
  }
  if (!wk::EventSystem::SceneHasEventSystem())
    wk::Log::Error("It seems that the scene doesn't have EventSystem.");

  // Children are found by name. A missing one leaves its handle empty, which the code using the
  // handle tests for.
  if (wk::Transform* canvas = transform().Find("AdCanvas")) {
    adCanvasGO = &canvas->entity();
    if (wk::Transform* t = canvas->Find("FakeMessageText"))
      fakeAdevertText = t->entity().GetComponent<wk::Text>();
    if (wk::Transform* b = canvas->Find("CloseButton"))
      fakeAdevertButton = b->entity().GetComponent<wk::Button>();
  }
  if (wk::Button* b = fakeAdevertButton.Get()) b->AddListener(this, [this] { CloseFakeAd(); });
  // Starts with the canvas hidden. The UI cover is not touched, as CloseFakeAd lifts it only while
  // a fake ad is showing.
  CloseFakeAd();

  if (wk::Transform* ad = transform().Find(kNetworkAdName)) {
    networkAd_ = &ad->entity();
    if (wk::Transform* t = ad->Find("NetworkAdText"))
      networkAdText_ = t->entity().GetComponent<wk::Text>();
    if (wk::Transform* b = ad->Find("NetworkAdClose")) {
      networkAdClose_ = b->entity().GetComponent<wk::Button>();
      if (wk::Button* close = networkAdClose_.Get())
        close->AddListener(this, [] {
          // The press is passed to the network and hides nothing here; the game is let go by the
          // handlers of the SDK's events.
          if (wk::SimulatedAdNetwork* net = wk::SimulatedAdNetwork::Active()) net->PressClose();
        });
    }
    ad->entity().SetActive(false);
  }
}

void VHAdsManager::Start() {
  // A later copy leaves Awake early but may still get here before it is gone. Without this test it
  // would subscribe to the SDK too, and events would be handled twice.
  if (cInstance.Get() != this) return;
  if (isUsedMediationSdk) InitMediationSdk();
}

void VHAdsManager::OnDestroy() {
  if (cInstance.Get() == this && AdUp()) {
    // Going with an ad on screen (the end of the run): nothing may stay held.
    if (wk::UiService* ui = wk::UiService::Get()) ui->SetCover(nullptr);
  }
}

void VHAdsManager::InitMediationSdk() {
  // Subscribed before Initialize is called, so an event raised inside that call is not missed.
  Sdk().OnSdkInitialized.Subscribe(this, [this] {
    InitializeInterstitial();
    InitializeRewarded();
  });
  // The key is a secret of the build: it goes to the SDK and nowhere else.
  Sdk().SetSdkKey(wk::AdSdk::StoredSdkKey());
  Sdk().Initialize();
}

void VHAdsManager::InitializeInterstitial() {
  // A second initialised event must not subscribe again, or each handler would run twice. The load
  // at the end is asked for every time.
  if (!interstitial_subscribed_) {
    interstitial_subscribed_ = true;
    wk::AdSdk& sdk = Sdk();
    sdk.OnInterstitialLoaded.Subscribe(this,
                                       [this](const std::string&) { OnInterstitialLoadedEvent(); });
    sdk.OnInterstitialLoadFailed.Subscribe(
        this, [this](const std::string&, int) { OnInterstitialFailedEvent(); });
    sdk.OnInterstitialDisplayFailed.Subscribe(
        this, [this](const std::string&, int) { InterstitialFailedToDisplayEvent(); });
    sdk.OnInterstitialHidden.Subscribe(
        this, [this](const std::string&) { OnInterstitialDismissedEvent(); });
    // Only counted: an interstitial that reached the screen.
    sdk.OnInterstitialDisplayed.Subscribe(this,
                                          [](const std::string&) { ++counts_.interstitials; });
  }
  LoadInterstitial();
}

void VHAdsManager::InitializeRewarded() {
  // Guarded by a flag of its own; doubled handlers here would pay one reward twice.
  if (!rewarded_subscribed_) {
    rewarded_subscribed_ = true;
    wk::AdSdk& sdk = Sdk();
    sdk.OnRewardedLoaded.Subscribe(this, [this](const std::string&) { OnRewardedAdLoadedEvent(); });
    sdk.OnRewardedLoadFailed.Subscribe(
        this, [this](const std::string&, int) { OnRewardedAdFailedEvent(); });
    sdk.OnRewardedDisplayFailed.Subscribe(
        this, [this](const std::string&, int) { OnRewardedAdFailedToDisplayEvent(); });
    sdk.OnRewardedDisplayed.Subscribe(this,
                                      [this](const std::string&) { OnRewardedAdDisplayedEvent(); });
    sdk.OnRewardedHidden.Subscribe(this,
                                   [this](const std::string&) { OnRewardedAdDismissedEvent(); });
    sdk.OnRewardedReceivedReward.Subscribe(
        this,
        [this](const std::string&, const std::string&, int) { OnRewardedAdReceivedRewardEvent(); });
  }
  LoadRewardedAd();
}

void VHAdsManager::LoadInterstitial() {
  Sdk().LoadInterstitial(interstitialUnitId);
}

void VHAdsManager::LoadRewardedAd() {
  Sdk().LoadRewarded(rewardedUnitId);
}

bool VHAdsManager::IsAvailableInterstitialAds() const {
  return Sdk().IsInterstitialReady(interstitialUnitId);
}

bool VHAdsManager::IsAvailableRewardedAds() const {
  return Sdk().IsRewardedReady(rewardedUnitId);
}

bool VHAdsManager::IsAvailableInterstitial() {
  VHAdsManager* m = Instance();
  return m && m->IsAvailableInterstitialAds();
}

bool VHAdsManager::IsAvailableRewarded() {
  VHAdsManager* m = Instance();
  return m && m->IsAvailableRewardedAds();
}

// Returns true when the request must be dropped. Callers ask before they store any callback,
// because storing would overwrite those of the ad on screen. A refused request runs none of its
// callbacks, except in the single-callback form of ShowRewarded, which answers false.
bool VHAdsManager::RefuseOverAd(const char* what) const {
  if (!AdUp()) return false;
  wk::Log::Info(std::string("VHAdsManager: ") + what +
                " asked while an advertisement is up; nothing more is shown");
  return true;
}

void VHAdsManager::ShowInterstitial(std::function<void()> completed) {
  if (RefuseOverAd("an interstitial")) return;
  interstitialCompleted = std::move(completed);
  if (UsesFakePanel()) {
    // On the fake path the completion runs before the panel goes up, and closing the panel calls
    // nothing further.
    if (interstitialCompleted) interstitialCompleted();
    ++counts_.interstitials;
    ShowFakeAd(kInterstitialMessage);
    return;
  }
  // Asked even when nothing is ready: the SDK then answers with its display-failed event.
  if (IsAvailableInterstitial()) Cover(Showing::kInterstitial);
  // The cover goes up before this call, so a display-failed event raised inside it finds showing_
  // set and can lift it.
  Sdk().ShowInterstitial(interstitialUnitId);
}

void VHAdsManager::ShowRewarded(std::function<void()> rewardCompleted,
                                std::function<void()> rewardUnCompleted) {
  if (RefuseOverAd("a rewarded video")) return;
  // Drops an answer still kept from an earlier video, so that its caller is not told about this
  // one.
  rewardFinished_ = nullptr;
  rewardComplited = std::move(rewardCompleted);
  rewardUnComplited = std::move(rewardUnCompleted);
  if (UsesFakePanel()) {
    ++counts_.rewarded;
    ++counts_.rewards;
    if (rewardComplited) rewardComplited();
    ShowFakeAd(kRewardedMessage);
    return;
  }
  // Without asking whether a video is ready: one of the rewarded events lifts this again.
  Cover(Showing::kRewarded);
  Sdk().ShowRewarded(rewardedUnitId);
}

// Turns the two callbacks into a single yes-or-no answer: paid gives true, closed without a reward
// or failed to display gives false.
void VHAdsManager::ShowRewarded(std::function<void(bool completed)> done) {
  if (AdUp()) {
    RefuseOverAd("a rewarded video");
    if (done) done(false);
    return;
  }
  ShowRewarded([this] { SettleRewarded(true); }, [this] { SettleRewarded(false); });
  // Stored after the call above, because that call clears rewardFinished_.
  rewardFinished_ = std::move(done);
  // A development build granted at once, before the answer could be kept.
  if (UsesFakePanel()) {
    std::function<void(bool)> fn = std::move(rewardFinished_);
    rewardFinished_ = nullptr;
    if (fn) fn(true);
  }
}

void VHAdsManager::SettleRewarded(bool completed) {
  // Moved out and cleared before it runs, so an answer is given once. A paid video settles true,
  // and when its close then settles false there is nothing left to call. The explicit null is
  // needed because a moved-from std::function is not guaranteed to be empty.
  std::function<void(bool)> fn = std::move(rewardFinished_);
  rewardFinished_ = nullptr;
  if (fn) fn(completed);
}

// Puts the UI under the ad's root and, for a network ad, silences the sound and stops time. The
// fake panel leaves both running and does not set paused_by_ad_.
void VHAdsManager::Cover(Showing what) {
  showing_ = what;
  if (what != Showing::kFake) {
    paused_by_ad_ = true;
    wk::AudioListener::set_volume(0);
    wk::Time::SetScale(0);
  }
  wk::Entity* root = what == Showing::kFake ? adCanvasGO.Get() : networkAd_.Get();
  // With the panel missing, this manager's own entity serves as the root, so the cover is still
  // set.
  if (!root) root = &entity();
  if (wk::UiService* ui = wk::UiService::Get()) ui->SetCover(root);
  RefreshNetworkAd();
}

// Sets sound and time to 1, not to what they were before. Called when this manager had stopped
// nothing, it would also resume a game paused by something else, which is why the interstitial's
// failure handler checks first.
void VHAdsManager::Uncover() {
  showing_ = Showing::kNone;
  paused_by_ad_ = false;
  wk::AudioListener::set_volume(1);
  wk::Time::SetScale(1);
  if (wk::UiService* ui = wk::UiService::Get()) ui->SetCover(nullptr);
  RefreshNetworkAd();
}

// Nothing to keep: whether an ad is ready is asked of the SDK when it matters.
void VHAdsManager::OnInterstitialLoadedEvent() {}

void VHAdsManager::OnInterstitialFailedEvent() {
  // Tried again after a pause, so that repeated failures do not turn into a tight loop of
  // requests. The method is given by the name it has in Describe; renaming it means changing both.
  Invoke("LoadInterstitial", kReloadDelay);
}

void VHAdsManager::InterstitialFailedToDisplayEvent() {
  // Nothing reached the screen. When nothing was ready this manager stopped nothing, and a game
  // paused behind a screen stays paused; a failure over another advertisement leaves that one be.
  if (showing_ == Showing::kInterstitial && paused_by_ad_) Uncover();
  LoadInterstitial();
}

void VHAdsManager::OnInterstitialDismissedEvent() {
  // Runs while the game is still held. A volume or time scale set by the callback does not last,
  // as Uncover sets both to 1 right after it.
  if (interstitialCompleted) interstitialCompleted();
  Uncover();
  LoadInterstitial();
}

void VHAdsManager::OnRewardedAdLoadedEvent() {}

void VHAdsManager::OnRewardedAdFailedEvent() {
  Invoke("LoadRewardedAd", kReloadDelay);
}

void VHAdsManager::OnRewardedAdFailedToDisplayEvent() {
  Uncover();
  LoadRewardedAd();
  // Answered last, so the caller hears of the failure with showing_ cleared and time running
  // again.
  SettleRewarded(false);
}

void VHAdsManager::OnRewardedAdDisplayedEvent() {
  ++counts_.rewarded;
}

void VHAdsManager::OnRewardedAdDismissedEvent() {
  // The close also follows a video that paid, so both callbacks can run for one video.
  // SettleRewarded ignores the second, but a caller passing two callbacks of its own has to allow
  // for it.
  if (rewardUnComplited) rewardUnComplited();
  Uncover();
  LoadRewardedAd();
}

void VHAdsManager::OnRewardedAdReceivedRewardEvent() {
  ++counts_.rewards;
  if (rewardComplited) rewardComplited();
  // The video has played out but its close is still to come: the game stays held until then.
  if (showing_ != Showing::kRewarded)
    Uncover();
  else {
    // Only sound and time come back here; showing_ and the UI cover stay until the hidden event
    // calls Uncover.
    wk::AudioListener::set_volume(1);
    wk::Time::SetScale(1);
  }
  LoadRewardedAd();
}

void VHAdsManager::ShowFakeAd(const std::string& message) {
  if (wk::Entity* e = adCanvasGO.Get()) e->SetActive(true);
  if (wk::Text* t = fakeAdevertText.Get()) t->SetText(message);
  Cover(Showing::kFake);
}

void VHAdsManager::CloseFakeAd() {
  if (wk::Entity* e = adCanvasGO.Get()) e->SetActive(false);
  // A network ad may be up instead, and its cover must stay.
  if (showing_ != Showing::kFake) return;
  // Uncover is not used here: the fake panel stopped neither time nor sound, so a game that was
  // paused before it stays paused.
  showing_ = Showing::kNone;
  if (wk::UiService* ui = wk::UiService::Get()) ui->SetCover(nullptr);
}

void VHAdsManager::ShowBanner() {
  if (!isNeedBanner) return;
  Invoke("CreateBanner", kBannerDelay);
}

void VHAdsManager::CreateBanner() {
  Sdk().CreateBanner(bannerUnitId, bannerPosition);
  Sdk().ShowBanner(bannerUnitId);
}

void VHAdsManager::HideBanner() {
  Sdk().DestroyBanner(bannerUnitId);
}

void VHAdsManager::Update() {
  // Copies the network's countdown and close permission to the panel on each frame of a network
  // ad. The fake panel's text is set once and needs no refresh.
  if (showing_ == Showing::kInterstitial || showing_ == Showing::kRewarded) RefreshNetworkAd();
}

void VHAdsManager::RefreshNetworkAd() {
  wk::Entity* ad = networkAd_.Get();
  if (!ad) return;
  const wk::SimulatedAdNetwork* net = wk::SimulatedAdNetwork::Active();
  // Without an active simulated network there is no panel to mirror, so the entity stays off even
  // while showing_ names an ad.
  const bool up = (showing_ == Showing::kInterstitial || showing_ == Showing::kRewarded) && net &&
                  net->Panel().visible;
  if (ad->active_self() != up) ad->SetActive(up);
  if (!up) return;
  const wk::AdPanel& p = net->Panel();
  if (wk::Text* t = networkAdText_.Get()) {
    // Written only when the whole second changes: no string is built on the other frames.
    const int secs = int(p.remaining + 0.999f);
    // Adding 0.999 before the cut rounds up: 4.2 seconds left show as 5, 5.0 as 5 and 0 as 0. The
    // test for empty text makes sure the first write happens even if the second equals the one
    // kept.
    if (secs != shown_seconds_ || t->text.empty()) {
      shown_seconds_ = secs;
      t->SetText(p.title + "  " + std::to_string(secs));
    }
  }
  if (wk::Button* b = networkAdClose_.Get()) b->interactable = p.can_close;
}
