/*
 * Runs the banner as one routine: wait, fetch the list as text, parse and filter it into tempBase,
 * pick an entry, fetch its picture, then switch the canvas on. Start decides whether that routine
 * runs by itself, and a static flag carries the decision across scenes. A request lives in
 * download_ while the routine waits for it and is dropped once its result is taken. The routine
 * sets the link and the shown entry only after the picture has been stored, so an early exit
 * leaves them as they were.
 */
#include "services/CrossPromoBanner.h"

#include <cctype>

#include "platform/app/AppServices.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/web/Web.h"
#include "platform/web/WebImages.h"

namespace {

// Letters, digits and '_' in two or more dot-separated parts: nothing that could end a query
// value or start another.
bool IsApplicationIdentifier(std::string_view id) {
  // With a dot at either end refused here, the loop only has to catch doubled dots: "a..b" fails
  // at its second dot, while "game" passes the loop and fails at the end for having no dot.
  if (id.empty() || id.front() == '.' || id.back() == '.') return false;
  bool dot = false, last_dot = false;
  for (char c : id) {
    // std::isalnum is undefined for negative values other than EOF, and a plain char above 127 can
    // be negative, hence the cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '.') {
      if (last_dot) return false;
      dot = last_dot = true;
      continue;
    }
    last_dot = false;
    if (!std::isalnum(u) && c != '_') return false;
  }
  return dot;
}

// The name goes into the list's address without escaping, so characters with a meaning there, such
// as '/', '?' or '&', are refused.
bool IsPublisherName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

std::string ReplaceAll(std::string s, std::string_view what, std::string_view with) {
  // The search resumes behind the inserted text, so a replacement that contains `what` is not
  // replaced again. `what` must not be empty, as an empty string is found at every position.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
  return s;
}

void LogBanner(const std::string& why) {
  wk::Log::Error("CrossPromoBanner: " + why);
}

}  // namespace

std::string CrossGame::GetUrl() const {
  return "market://details?id=" + bundle;
}

void CrossPromoBanner::Describe(wk::TypeBuilder<CrossPromoBanner>& t) {
  t.Field("showOnStart", &CrossPromoBanner::showOnStart)
      .Field("onceShow", &CrossPromoBanner::onceShow)
      .Field("delay", &CrossPromoBanner::delay)
      .Field("removeThisApp", &CrossPromoBanner::removeThisApp)
      .Field("bannerServerURL", &CrossPromoBanner::bannerServerURL)
      .Field("bannerAppURL", &CrossPromoBanner::bannerAppURL)
      .Field("uiBannerImg", &CrossPromoBanner::uiBannerImg)
      .Method("Show", &CrossPromoBanner::Show)
      .Method("BtnBanner", &CrossPromoBanner::BtnBanner);
}

wk::Canvas* CrossPromoBanner::CanvasBanner() const {
  return entity().GetComponentInParent<wk::Canvas>();
}

// With onceShow, the first such banner of the run sets the shared flag and may show, and later
// ones find it set and stay quiet. A banner without onceShow neither sets the flag nor is held
// back by it. The flag is set before any download, so it records the attempt, not a picture seen.
void CrossPromoBanner::Start() {
  bool allowed = true;
  if (CrossPromoData::isCrossShowed) {
    allowed = !onceShow;
  } else if (onceShow) {
    CrossPromoData::isCrossShowed = true;
  }
  if (showOnStart && allowed) {
    Show();
  } else {
    // A later call of Show then waits kDefaultDelay, because ShowBanner uses `delay` only when it
    // is above zero.
    delay = -1;
  }
}

void CrossPromoBanner::Show() {
  StartRoutine("ShowBanner", ShowBanner());
}

// For "a.bc.d" the dots are at 1 and 4, so 4 - 1 - 1 = 2 characters are taken from index 2. With a
// single dot the rest of the string is the name.
std::string CrossPromoBanner::GetCompanyName() {
  const std::string id = wk::App::Identifier();
  const size_t first = id.find('.');
  if (first == std::string::npos) return "";
  const size_t second = id.find('.', first + 1);
  return id.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

CrossPromoList CrossPromoBanner::Parse(std::string_view text) {
  CrossPromoList out;
  int line_no = 0;  // of the non-empty lines
  size_t start = 0;
  // The last line ends at text.size(), which puts start one past it and ends the loop. A "\r\n"
  // pair yields an empty line between its two characters, which is skipped and not counted.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    ++line_no;
    std::vector<std::string_view> fields;
    size_t f = 0;
    for (;;) {
      // A separator at the end of the line still yields a field: "p;a.b;" has three, the last one
      // empty.
      const size_t sep = line.find_first_of(";,", f);
      fields.push_back(
          line.substr(f, sep == std::string_view::npos ? std::string_view::npos : sep - f));
      if (sep == std::string_view::npos) break;
      f = sep + 1;
    }
    if (fields.size() < 2) {
      out.error = "line " + std::to_string(line_no) + " of the list has fewer than two fields";
      // One bad line refuses the whole list. The games read so far are dropped, so a non-empty
      // error comes with no games.
      out.games.clear();
      return out;
    }
    if (!IsApplicationIdentifier(fields[1])) {
      out.error = "line " + std::to_string(line_no) +
                  " of the list names no application identifier[" + std::string(fields[1]) + "]";
      out.games.clear();
      return out;
    }
    out.games.push_back({std::string(fields[0]), std::string(fields[1]),
                         fields.size() > 2 ? std::string(fields[2]) : std::string()});
  }
  return out;
}

// Replaces tempBase even when the list is refused. list_refused_ lets ShowBanner tell a malformed
// list, already logged here, from one that has no game left after RemoveThis, so that each case
// logs one line.
void CrossPromoBanner::Init(std::string_view text) {
  CrossPromoList list = Parse(text);
  tempBase = std::move(list.games);
  list_refused_ = !list.error.empty();
  if (list_refused_) LogBanner(list.error);
  RemoveThis();
}

void CrossPromoBanner::RemoveThis() {
  if (!removeThisApp) return;
  std::string self = wk::App::Identifier();
  for (char& c : self) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (auto it = tempBase.begin(); it != tempBase.end(); ++it) {
    if (it->bundle == self) {
      // Erasing invalidates `it`, so the search has to stop here; at most one entry is removed.
      tempBase.erase(it);
      return;
    }
  }
}

wk::Routine CrossPromoBanner::ShowBanner() {
  co_await wk::WaitSeconds(delay > 0 ? delay : kDefaultDelay);

  const std::string company = GetCompanyName();
  if (!IsPublisherName(company)) {
    LogBanner("the application identifier names no publisher");
    co_return;
  }
  const std::string address =
      ReplaceAll(ReplaceAll(bannerServerURL, "{0}", company), "{1}", kPlatform);
  // A failed download logs its own line; an empty list shows nothing and leaves the link as it is.
  download_ = wk::Web::GetText(address);
  co_await wk::WaitUntil([this] { return download_->Done(); });
  const wk::WebResult list = download_->Result();
  download_.reset();
  if (!list.ok) co_return;
  if (list.text.empty()) {
    LogBanner("the list is empty");
    co_return;
  }
  Init(list.text);
  if (tempBase.empty()) {
    if (!list_refused_) LogBanner("the list names no other game");
    co_return;
  }

  // The index relies on Range leaving out its upper bound: with three games the pick is 0, 1 or 2.
  const int pick = wk::Random::Range(0, int(tempBase.size()));
  // A copy, not a reference: the routine is suspended again below, and tempBase could be refilled
  // by Init in the meantime.
  const CrossGame game = tempBase[size_t(pick)];
  download_ = wk::Web::GetImage(game.img);
  co_await wk::WaitUntil([this] { return download_->Done(); });
  wk::WebResult picture = download_->Result();
  download_.reset();
  // No picture, no banner: an empty frame over the menu would promote nothing.
  if (!picture.ok) co_return;

  // 24-bit: the picture's alpha is dropped, as the banner is drawn opaque.
  for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
  const std::string sprite =
      wk::WebImages::Set(kImageName, picture.width, picture.height, std::move(picture.rgba));
  if (sprite.empty()) co_return;
  if (wk::Image* img = uiBannerImg.Get()) img->sprite.path = sprite;
  shown_ = pick;
  shown_game_ = game;
  bannerAppURL = game.GetUrl();
  SetShown(true);
}

// Hiding also forgets the entry, so Shown() returns null again. Before showing, the caller must
// have set shown_ and shown_game_.
void CrossPromoBanner::SetShown(bool shown) {
  if (wk::Canvas* c = CanvasBanner()) c->set_enabled(shown);
  if (!shown) shown_ = -1;
}

void CrossPromoBanner::BtnBanner() {
  wk::Log::Info("OPEN " + bannerAppURL);
  wk::App::OpenURL(bannerAppURL);
  SetShown(false);
}
