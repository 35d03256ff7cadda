/*
 * Runs ad loads, full-screen panels and one banner as timers that Update counts down. Requests
 * only change state or queue a closure in pending_; Update moves the timers, queues the results
 * and raises the whole queue last, so no handler runs inside a request or while slots_ is being
 * walked. Initialize has to be followed by an Update before loads are accepted. A full-screen ad
 * then goes from loading to ready to the single shared panel, and needs a new load after that.
 */
#include "platform/ads/SimulatedAdNetwork.h"

#include <algorithm>
#include <cmath>

#include "platform/app/AppServices.h"
#include "platform/core/Log.h"

namespace wk {
namespace {

constexpr const char* kInterstitialKind = "interstitial";
constexpr const char* kRewardedKind = "rewarded";
constexpr const char* kInterstitialTitle = "Advertisement";
constexpr const char* kRewardedTitle = "Rewarded video";
constexpr const char* kBannerTitle = "Advertisement";

// Negative or NaN durations from a settings typo would make timers fire at once or never.
float Seconds(float s) {
  return std::isfinite(s) && s > 0.f ? s : 0.f;
}

}  // namespace

SimulatedAdNetwork::SimulatedAdNetwork() = default;

void SimulatedAdNetwork::SetLoadDelay(float seconds) {
  load_delay_ = Seconds(seconds);
}

void SimulatedAdNetwork::SetFillRate(float rate) {
  // NaN would pass through std::clamp unchanged, so it is caught first and gives the default. A
  // rate of 90, meant as a percentage, becomes 1.
  fill_rate_ = std::isfinite(rate) ? std::clamp(rate, 0.f, 1.f) : kDefaultFillRate;
}

void SimulatedAdNetwork::SetInterstitialSeconds(float seconds) {
  interstitial_seconds_ = Seconds(seconds);
}

void SimulatedAdNetwork::SetRewardedSeconds(float seconds) {
  rewarded_seconds_ = Seconds(seconds);
}

void SimulatedAdNetwork::SetInterstitialSkipAfter(float seconds) {
  skip_after_ = Seconds(seconds);
}

void SimulatedAdNetwork::SetReward(std::string label, int amount) {
  reward_label_ = std::move(label);
  reward_amount_ = amount;
}

void SimulatedAdNetwork::SetSdkKey(std::string_view key) {
  // Only affects the message that Initialize logs, so it has to be called first to count; a
  // malformed key does not stop ads from loading.
  key_set_ = AdSdk::IsWellFormedKey(key);
}

void SimulatedAdNetwork::Initialize() {
  if (init_requested_) return;
  init_requested_ = true;
  // Say whether a usable key was given, never what it is.
  Log::Info(key_set_ ? "Ad SDK: simulated network starting"
                     : "Ad SDK: simulated network starting without a well-formed SDK key");
  // initialized_ turns true when this runs at the end of the next Update. A load requested in
  // between is refused with kAdErrorNotInitialized, although Initialize has returned.
  pending_.push_back([this] {
    initialized_ = true;
    Log::Info("Ad SDK: simulated network initialised");
    OnSdkInitialized.Raise();
  });
}

SimulatedAdNetwork::Slot* SimulatedAdNetwork::Find(Kind kind, const std::string& unit) {
  for (Slot& s : slots_)
    if (s.kind == kind && s.unit == unit) return &s;
  return nullptr;
}

const SimulatedAdNetwork::Slot* SimulatedAdNetwork::Find(Kind kind, const std::string& unit) const {
  for (const Slot& s : slots_)
    if (s.kind == kind && s.unit == unit) return &s;
  return nullptr;
}

void SimulatedAdNetwork::Load(Kind kind, const std::string& unit) {
  // Refers to an event member of this object, so the queued closures can hold it by reference. The
  // unit is copied into them, because the caller's string may be gone by then.
  Event<const std::string&, int>& failed =
      kind == Kind::kInterstitial ? OnInterstitialLoadFailed : OnRewardedLoadFailed;
  if (!initialized_) {
    pending_.push_back([&failed, unit] { failed.Raise(unit, kAdErrorNotInitialized); });
    return;
  }
  Slot* slot = Find(kind, unit);
  if (!slot) {
    // push_back may move the other slots, so a pointer from Find must not be kept across a Load.
    slots_.push_back({kind, unit});
    slot = &slots_.back();
  }
  // A load already under way, or an ad waiting to be shown, is kept as it is.
  if (slot->loading || slot->ready) return;
  slot->loading = true;
  // With the default 1.5 s and updates of 0.5 s, the timer reads 1.0, 0.5, 0 and the load ends in
  // the third Update. A delay of 0 still waits for the next Update.
  slot->timer = load_delay_;
}

void SimulatedAdNetwork::LoadInterstitial(const std::string& unit) {
  Load(Kind::kInterstitial, unit);
}

void SimulatedAdNetwork::LoadRewarded(const std::string& unit) {
  Load(Kind::kRewarded, unit);
}

bool SimulatedAdNetwork::IsInterstitialReady(const std::string& unit) const {
  const Slot* s = Find(Kind::kInterstitial, unit);
  return s && s->ready;
}

bool SimulatedAdNetwork::IsRewardedReady(const std::string& unit) const {
  const Slot* s = Find(Kind::kRewarded, unit);
  return s && s->ready;
}

void SimulatedAdNetwork::Show(Kind kind, const std::string& unit) {
  const bool interstitial = kind == Kind::kInterstitial;
  Event<const std::string&, int>& failed =
      interstitial ? OnInterstitialDisplayFailed : OnRewardedDisplayFailed;
  Slot* slot = Find(kind, unit);
  int error = 0;
  // One panel serves both kinds, so a rewarded video cannot open over an interstitial. The refused
  // ad stays ready for a later Show.
  if (panel_.visible) {
    error = kAdErrorAlreadyShowing;
  } else if (!slot || !slot->ready) {
    error = kAdErrorNotReady;
  }
  if (error != 0) {
    pending_.push_back([&failed, unit, error] { failed.Raise(unit, error); });
    return;
  }
  // Spent as soon as it is on screen: the unit has to load again for the next showing.
  slot->ready = false;
  panel_.visible = true;
  panel_.kind = interstitial ? kInterstitialKind : kRewardedKind;
  panel_.unit = unit;
  panel_.remaining = interstitial ? interstitial_seconds_ : rewarded_seconds_;
  // With no skip delay an interstitial can be closed before the first Update. A rewarded video
  // starts locked even when its length is 0.
  panel_.can_close = interstitial && skip_after_ <= 0.f;
  panel_.title = interstitial ? kInterstitialTitle : kRewardedTitle;
  panel_elapsed_ = 0.f;
  reward_granted_ = false;
  Event<const std::string&>& displayed =
      interstitial ? OnInterstitialDisplayed : OnRewardedDisplayed;
  pending_.push_back([&displayed, unit] { displayed.Raise(unit); });
}

void SimulatedAdNetwork::ShowInterstitial(const std::string& unit) {
  Show(Kind::kInterstitial, unit);
}

void SimulatedAdNetwork::ShowRewarded(const std::string& unit) {
  Show(Kind::kRewarded, unit);
}

bool SimulatedAdNetwork::PressClose() {
  if (!panel_.visible || !panel_.can_close) return false;
  ClosePanel();
  return true;
}

void SimulatedAdNetwork::ClosePanel() {
  const bool interstitial = panel_.kind == kInterstitialKind;
  Event<const std::string&>& hidden = interstitial ? OnInterstitialHidden : OnRewardedHidden;
  // Copies the unit before panel_ is cleared. The queue keeps its order, so hidden comes after the
  // displayed event, and after the reward event when there is one.
  pending_.push_back([&hidden, unit = panel_.unit] { hidden.Raise(unit); });
  panel_ = AdPanel{};
  panel_elapsed_ = 0.f;
}

bool SimulatedAdNetwork::AutoCloses() const {
  switch (auto_close_) {
    case AutoClose::kAlways:
      return true;
    case AutoClose::kNever:
      return false;
    case AutoClose::kWhenHeadless:
      return App::Headless();
  }
  return false;
}

void SimulatedAdNetwork::CreateBanner(const std::string& unit, AdBannerPosition position) {
  if (!initialized_) {
    pending_.push_back([this, unit] { OnBannerLoadFailed.Raise(unit, kAdErrorNotInitialized); });
    return;
  }
  // There is a single banner: creating another replaces the first along with its loaded and shown
  // flags, so ShowBanner has to be called again.
  banner_ = BannerState{};
  banner_.created = true;
  banner_.loading = true;
  banner_.timer = load_delay_;
  banner_panel_.unit = unit;
  banner_panel_.position = position;
  banner_panel_.title = kBannerTitle;
  RefreshBannerPanel();
}

void SimulatedAdNetwork::ShowBanner(const std::string& unit) {
  if (!banner_.created || banner_panel_.unit != unit) {
    Log::Error("Ad SDK: ShowBanner for a banner that was not created: \"" + unit + "\"");
    return;
  }
  banner_.shown = true;
  RefreshBannerPanel();
}

void SimulatedAdNetwork::DestroyBanner(const std::string& unit) {
  if (!banner_.created || banner_panel_.unit != unit) return;
  banner_ = BannerState{};
  banner_panel_ = AdBannerPanel{};
}

void SimulatedAdNetwork::RefreshBannerPanel() {
  banner_panel_.visible = banner_.created && banner_.loaded && banner_.shown;
}

// Each finished load takes one draw, slots in the order they were first requested and then the
// banner. For a given seed, an added draw shifts the outcomes after it.
bool SimulatedAdNetwork::Fills() {
  // generate_canonical is in [0, 1): a rate of 1 always fills and a rate of 0 never does.
  return std::generate_canonical<float, 24>(rng_) < fill_rate_;
}

void SimulatedAdNetwork::Update(float real_dt) {
  const float dt = Seconds(real_dt);

  for (Slot& s : slots_) {
    if (!s.loading) continue;
    s.timer -= dt;
    if (s.timer > 0.f) continue;
    s.loading = false;
    const bool interstitial = s.kind == Kind::kInterstitial;
    if (Fills()) {
      s.ready = true;
      Event<const std::string&>& loaded = interstitial ? OnInterstitialLoaded : OnRewardedLoaded;
      pending_.push_back([&loaded, unit = s.unit] { loaded.Raise(unit); });
    } else {
      Event<const std::string&, int>& failed =
          interstitial ? OnInterstitialLoadFailed : OnRewardedLoadFailed;
      pending_.push_back([&failed, unit = s.unit] { failed.Raise(unit, kAdErrorNoFill); });
    }
  }

  if (banner_.loading) {
    banner_.timer -= dt;
    if (banner_.timer <= 0.f) {
      const std::string& unit = banner_panel_.unit;
      if (Fills()) {
        banner_.loading = false;
        banner_.loaded = true;
        RefreshBannerPanel();
        pending_.push_back([this, unit] { OnBannerLoaded.Raise(unit); });
      } else {
        // Banners refresh on their own in real networks; keep trying at the same pace.
        banner_.timer = load_delay_;
        pending_.push_back([this, unit] { OnBannerLoadFailed.Raise(unit, kAdErrorNoFill); });
      }
    }
  }

  if (panel_.visible) {
    panel_elapsed_ += dt;
    panel_.remaining = std::max(0.f, panel_.remaining - dt);
    const bool finished = panel_.remaining <= 0.f;
    if (panel_.kind == kInterstitialKind) {
      // With 5 s and a skip delay of 2 s, four updates of 0.5 s bring the elapsed time to 2, and
      // the panel can be closed with 3 s left.
      panel_.can_close = finished || panel_elapsed_ >= skip_after_;
    } else {
      panel_.can_close = finished;
      if (finished && !reward_granted_) {
        reward_granted_ = true;
        // Queued once, when the countdown ends and not when the panel closes. Label and amount are
        // copied at that moment, so a later SetReward does not alter them.
        pending_.push_back(
            [this, unit = panel_.unit, label = reward_label_, amount = reward_amount_] {
              OnRewardedReceivedReward.Raise(unit, label, amount);
            });
      }
    }
    if (finished && AutoCloses()) ClosePanel();
  }

  // Handlers may push to pending_, which could reallocate the vector being walked, so the walk
  // uses a separate one.
  std::vector<std::function<void()>> due;
  due.swap(pending_);
  for (auto& raise : due) raise();
}

SimulatedAdNetwork* SimulatedAdNetwork::Active() {
  return dynamic_cast<SimulatedAdNetwork*>(&AdSdk::Current());
}

}  // namespace wk
