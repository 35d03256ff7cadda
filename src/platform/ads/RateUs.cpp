#include "platform/ads/RateUs.h"

#include "platform/app/AppServices.h"
#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

namespace wk {

RateUsDialog& RateUsDialog::Instance() {
  static RateUsDialog dialog;
  return dialog;
}

std::string RateUsDialog::StoreUrl() const {
  return store_url_.empty() ? kStorePrefix + App::Identifier() : store_url_;
}

std::string RateUsDialog::MailUrl() const {
  return mail_url_.empty() ? kDefaultMail : mail_url_;
}

bool RateUsDialog::NeverAskRemembered() const {
  // The stored settings are the answer when there are some; the flag stands in only without them.
  if (Prefs::Installed()) return Prefs::GetInt(kNeverKey, 0) != 0;
  return never_;
}

void RateUsDialog::Show() {
  if (visible_ || NeverAskRemembered()) return;
  visible_ = true;
}

void RateUsDialog::Choose(int stars) {
  if (!visible_ || stars < kMinStars || stars > kMaxStars) return;
  // OpenURL refuses (and logs) an address with a scheme we do not open; the dialog closes anyway.
  App::OpenURL(stars >= kStoreFromStars ? StoreUrl() : MailUrl());
  Close(RateUsChoice::kRated, stars);
}

void RateUsDialog::NotNow() {
  if (visible_) Close(RateUsChoice::kNotNow, 0);
}

void RateUsDialog::NeverAsk() {
  if (!visible_) return;
  never_ = true;
  if (Prefs::Installed()) {
    Prefs::SetInt(kNeverKey, 1);
    // Saved now: the answer must hold even if the game is killed before its next save.
    Prefs::Save();
  } else {
    Log::Error("RateUs: no stored settings; \"never ask again\" holds for this run only");
  }
  Close(RateUsChoice::kNeverAsk, 0);
}

void RateUsDialog::Close(RateUsChoice choice, int stars) {
  visible_ = false;
  OnClosed.Raise(choice, stars);
}

}  // namespace wk
