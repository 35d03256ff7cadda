#pragma once
// Three buttons that leave the game: share its store page on Facebook or VK, and open the privacy
// policy of the publisher account the game is published under (told by the identifier's first 15
// characters). The addresses are computed once, before the first frame.
#include <array>
#include <string>
#include <string_view>

#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class VHSocialButtons : public wk::Component {
 public:
  std::string title;
  std::string description;
  wk::Ref<wk::Button> facebookButton;
  wk::Ref<wk::Button> vkButton;
  wk::Ref<wk::Button> privacyButton;
  std::string bundle;

  // The store page of an application: this, then its identifier.
  static constexpr const char* ANDROID_URL_CONSTANT_PART =
      "https://play.google.com/store/apps/details?id=";
  static constexpr const char* kFacebookShare = "https://www.facebook.com/sharer.php?u=";
  static constexpr const char* kVkShare = "https://vk.com/share.php?url=";
  static constexpr size_t kPrefixLength = 15;

  struct Account {
    std::string_view prefix;
    std::string_view privacy;
  };
  // In the order they are matched.
  static constexpr std::array<Account, 5> kAccounts{{
      {"com.vornhaleapp", "https://vornhaleapp.com/privacy/"},
      {"com.tundrabeast", "https://tundrabeast.com/privacy/"},
      {"com.cubiccrafts", "https://cubiccrafts.com/privacy/"},
      {"com.polyhorizon", "https://polyhorizon.com/privacy/"},
      {"com.slotslagoon", "https://slotslagoon.com/privacy/"},
  }};

  static void Describe(wk::TypeBuilder<VHSocialButtons>& t);
  void Start() override;

  // Menu buttons of the two pages kept by URLsManager. They go through its live instance: the copy
  // of a later menu load removes itself, and a button bound to that copy would lose its target.
  void OpenGameURL();
  void OpenFreeGamesURL();

  // The addresses of the current `bundle`, as the buttons open them.
  std::string GetPrivacyURL() const;
  std::string GetFacebookURL() const;
  std::string GetVkURL() const;

 private:
  void SetUpButton(wk::Button* button, std::string url);
  std::string StoreLink() const { return ANDROID_URL_CONSTANT_PART + bundle; }
};
