/*
 * On start it takes the application's identifier, builds the privacy, Facebook and VK addresses
 * from it and binds each to its button. The handlers hold finished strings, so a later change to
 * `bundle`, `title` or `description` does not reach a button already wired. The two menu methods
 * work differently: they look up the live URLsManager at each click.
 */
#include "services/VHSocialButtons.h"

#include "platform/app/AppServices.h"
#include "platform/core/Log.h"
#include "services/URLsManager.h"

void VHSocialButtons::Describe(wk::TypeBuilder<VHSocialButtons>& t) {
  t.Field("title", &VHSocialButtons::title)
      .Field("description", &VHSocialButtons::description)
      .Field("facebookButton", &VHSocialButtons::facebookButton)
      .Field("vkButton", &VHSocialButtons::vkButton)
      .Field("privacyButton", &VHSocialButtons::privacyButton)
      .Field("bundle", &VHSocialButtons::bundle)
      .Method("OpenGameURL", &VHSocialButtons::OpenGameURL)
      .Method("OpenFreeGamesURL", &VHSocialButtons::OpenFreeGamesURL);
}

void VHSocialButtons::Start() {
  // Comes before the three getters, which all read `bundle`, and replaces a value wired on the
  // entity.
  bundle = wk::App::Identifier();
  SetUpButton(privacyButton.Get(), GetPrivacyURL());
  SetUpButton(facebookButton.Get(), GetFacebookURL());
  SetUpButton(vkButton.Get(), GetVkURL());
}

std::string VHSocialButtons::GetPrivacyURL() const {
  // Shorter identifiers match no account.
  if (bundle.size() >= kPrefixLength) {
    // "com.tundrabeast.wolf" gives "com.tundrabeast", exactly the 15 characters that each table
    // prefix has.
    const std::string_view prefix = std::string_view(bundle).substr(0, kPrefixLength);
    for (const Account& a : kAccounts)
      if (prefix == a.prefix) return std::string(a.privacy);
  }
  wk::Log::Error("Vornhale.Utilites.VHSocialButtons: Unknown account");
  return "";
}

std::string VHSocialButtons::GetFacebookURL() const {
  return kFacebookShare + StoreLink();
}

std::string VHSocialButtons::GetVkURL() const {
  std::string url = kVkShare + StoreLink();
  // The link already opened its query with "?url=", so further parts join with "&"; an empty text
  // leaves its parameter out.
  if (!title.empty()) url += "&title=" + title;
  if (!description.empty()) url += "&description=" + description;
  return url;
}

void VHSocialButtons::SetUpButton(wk::Button* button, std::string url) {
  if (!button) return;
  // OpenURL takes only web, mail and store schemes, and starts no shell.
  button->AddListener(this, [url = std::move(url)] { wk::App::OpenURL(url); });
}

void VHSocialButtons::OpenGameURL() {
  if (URLsManager* m = URLsManager::instance()) m->OpenGameURL();
}

void VHSocialButtons::OpenFreeGamesURL() {
  if (URLsManager* m = URLsManager::instance()) m->OpenFreeGamesURL();
}
