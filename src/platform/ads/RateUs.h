#pragma once
// The rate-us dialog: five stars, "not now" and "never ask again". Happy players (4 or 5 stars)
// are sent to the store page, unhappy ones (1 to 3) to our mail, so complaints reach us rather
// than the store. "Never ask again" is remembered in the stored settings across runs. The HUD
// draws it while Visible() and routes the taps here.
#include <string>

#include "platform/core/Event.h"

namespace wk {

enum class RateUsChoice { kRated, kNotNow, kNeverAsk };

class RateUsDialog {
 public:
  static constexpr const char* kNeverKey = "rateus.never";
  static constexpr const char* kStorePrefix = "market://details?id=";
  static constexpr const char* kDefaultMail = "mailto:support@vornhale.app?subject=Wildkin";
  static constexpr const char* kTitle = "Enjoying Wildkin?";
  static constexpr const char* kMessage = "Tap a star to rate us.";
  static constexpr int kMinStars = 1;
  static constexpr int kMaxStars = 5;
  static constexpr int kStoreFromStars = 4;

  // The dialog the game shows; tests may make their own.
  static RateUsDialog& Instance();

  // Addresses from the game's data; an empty one means the default (the store page of
  // App::Identifier(), or kDefaultMail).
  void SetStoreUrl(std::string url) { store_url_ = std::move(url); }
  void SetMailUrl(std::string url) { mail_url_ = std::move(url); }
  std::string StoreUrl() const;
  std::string MailUrl() const;

  // Does nothing once "never ask again" is remembered, or while already visible.
  void Show();
  bool Visible() const { return visible_; }
  bool NeverAskRemembered() const;

  // 1..5 while visible; other values and taps on a hidden dialog are ignored.
  void Choose(int stars);
  void NotNow();
  void NeverAsk();

  // The choice that closed the dialog, and the stars for kRated (0 otherwise).
  Event<RateUsChoice, int> OnClosed;

 private:
  void Close(RateUsChoice choice, int stars);

  std::string store_url_;
  std::string mail_url_;
  bool visible_ = false;
  bool never_ = false;  // the answer of this run when no store is installed
};

}  // namespace wk
