#pragma once
// A banner for another game of the same publisher. Shortly after its scene starts it downloads the
// publisher's list of games, drops the running game from it, picks one at random, downloads its
// picture and shows it; pressing the banner opens that game's store page. Every failure (no list,
// a malformed one, nothing else to promote, no picture) leaves the banner hidden with one log line.
//
// The list is downloaded data: each line's identifier must read as an application identifier
// before it goes into a store address, so a list cannot make the banner open anything else.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"
#include "platform/web/Web.h"

// One game of the list.
struct CrossGame {
  std::string img;     // address of the banner picture
  std::string bundle;  // application identifier of the promoted game
  std::string iosId;   // store identifier on the other platform; kept, not used

  std::string GetUrl() const;
};

// Kept for the whole run, across scenes.
struct CrossPromoData {
  static inline bool isCrossShowed = false;
};

// The list's lines in file order, or the reason the list is refused.
struct CrossPromoList {
  std::vector<CrossGame> games;
  std::string error;  // empty when the list was read
};

class CrossPromoBanner : public wk::Component {
 public:
  bool showOnStart = true;
  bool onceShow = false;
  float delay = 0;
  bool removeThisApp = true;
  std::string bannerServerURL;
  std::string bannerAppURL;
  wk::Ref<wk::Image> uiBannerImg;

  std::vector<CrossGame> tempBase;

  static constexpr float kDefaultDelay = 0.15f;
  static constexpr const char* kPlatform = "android";
  // The name the downloaded picture is kept under (wk::WebImages).
  static constexpr const char* kImageName = "cross_promo_banner";

  static void Describe(wk::TypeBuilder<CrossPromoBanner>& t);
  void Start() override;

  void Show();
  void BtnBanner();
  // The second dot-separated part of the application identifier ("b" of "a.b.c"); "" without one.
  static std::string GetCompanyName();

  // Reads a downloaded list: lines split at '\r' or '\n' (empty ones skipped), fields at ';' or
  // ',', field 1 the picture, 2 the identifier, 3 (optional) the other store's id.
  static CrossPromoList Parse(std::string_view text);
  void Init(std::string_view text);
  void RemoveThis();

  wk::Canvas* CanvasBanner() const;
  // The entry on show, or null while hidden.
  const CrossGame* Shown() const { return shown_ >= 0 ? &shown_game_ : nullptr; }

 private:
  wk::Routine ShowBanner();
  void SetShown(bool shown);

  // The download under way; dropping it abandons it (the routine was stopped).
  std::shared_ptr<wk::WebRequest> download_;
  bool list_refused_ = false;  // the last list read was malformed
  int shown_ = -1;
  CrossGame shown_game_;
};
