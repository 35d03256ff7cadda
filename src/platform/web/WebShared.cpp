/*
 * Decides which addresses may be fetched, builds the results of downloads and completes their
 * requests. A transport runs Refusal on the first address and again after a redirect, makes a
 * result with Success or Failure, and passes it to WebRequest::Complete, which stores it and runs
 * the callbacks. The time limits sit in one shared object that the transport reads when it starts
 * a download.
 */
#include "platform/web/WebShared.h"

#include <cctype>
#include <utility>

#include "platform/app/AppServices.h"
#include "platform/core/Log.h"

namespace wk {
namespace webdetail {
namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 0x7f can be.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string Printable(std::string_view url) {
  constexpr size_t kMaxLogged = 400;
  std::string out;
  for (char c : url.substr(0, kMaxLogged)) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (url.size() > kMaxLogged) out += "...";
  return out;
}

bool IsLoopbackHost(const std::string& host) {
  const std::string h = Lower(host);
  return h == "127.0.0.1" || h == "localhost" || h == "[::1]" || h == "::1";
}

std::optional<std::string> Refusal(const std::string& url, bool http_loopback_allowed,
                                   bool& loopback_http) {
  // Cleared first so that every refusal leaves it false. Only an accepted http loopback address
  // sets it, and the transport passes it back as http_loopback_allowed when it checks a redirect.
  loopback_http = false;
  // Checked before parsing because a browser's URL parser silently drops tabs and newlines and
  // trims spaces at the ends.
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return "malformed address";
  }
  const std::optional<Address> address = Parse(url);
  if (!address) return "malformed address";
  // Headless runs are tests, benchmarks and soaks: they never depend on, or knock at, the world.
  if (App::Headless() && !IsLoopbackHost(address->host))
    return "headless runs reach only this machine";
  if (address->scheme == "https") return std::nullopt;
  if (address->scheme == "http") {
    if (!IsLoopbackHost(address->host)) return "plain http is only allowed to loopback";
    // Start passes true, so a first address may be http to loopback. A download begun on https
    // carries false into its redirect check and is refused here.
    if (!http_loopback_allowed) return "redirect from https to plain http";
    loopback_http = true;
    return std::nullopt;
  }
  return "scheme \"" + Printable(address->scheme) + "\" is not allowed";
}

WebResult Failure(std::string reason, int http_status) {
  WebResult r;
  r.ok = false;
  r.http_status = http_status;
  r.error = std::move(reason);
  return r;
}

WebResult Success(WebKind kind, const std::vector<uint8_t>& body, int http_status) {
  WebResult r;
  r.http_status = http_status;
  if (kind == WebKind::Text) {
    r.text.assign(body.begin(), body.end());
  } else if (!DecodeImage(body.data(), body.size(), r.width, r.height, r.rgba)) {
    return Failure("not an image", http_status);
  }
  r.ok = true;
  return r;
}

TimeLimits& Limits() {
  static TimeLimits limits;
  return limits;
}

}  // namespace webdetail

void WebRequest::OnDone(std::function<void(const WebResult&)> callback) {
  if (!callback) return;
  if (done_) {
    callback(result_);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

void WebRequest::Cancel() {
  if (!done_) Web::CancelRequest(this);
}

void WebRequest::Complete(WebResult result) {
  if (done_) return;
  // Set before the callbacks run: a Cancel from inside one then does nothing, and an OnDone runs
  // its callback at once.
  done_ = true;
  if (!result.ok) {
    // A failure keeps its status and reason but no part of the body.
    result.text.clear();
    result.rgba.clear();
    result.width = result.height = 0;
    Log::Error("Web download failed (" + result.error + "): " + webdetail::Printable(url_));
  }
  result_ = std::move(result);
  // Moved out first: a callback that holds this request's shared_ptr would otherwise keep itself
  // alive forever, and one may register further callbacks while we walk these.
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& callback : callbacks) callback(result_);
}

std::shared_ptr<WebRequest> Web::GetText(std::string url) {
  return Start(std::move(url), WebKind::Text);
}

std::shared_ptr<WebRequest> Web::GetImage(std::string url) {
  return Start(std::move(url), WebKind::Image);
}

void Web::SetTimeLimits(double total_seconds, double connect_seconds) {
  webdetail::TimeLimits& l = webdetail::Limits();
  // Zero, negative and NaN values all fail this comparison and fall back to the default.
  l.total_seconds = total_seconds > 0.0 ? total_seconds : kDefaultTotalSeconds;
  l.connect_seconds = connect_seconds > 0.0 ? connect_seconds : kDefaultConnectSeconds;
}

double Web::TotalTimeLimit() {
  return webdetail::Limits().total_seconds;
}
double Web::ConnectTimeLimit() {
  return webdetail::Limits().connect_seconds;
}
void Web::ResetTimeLimits() {
  SetTimeLimits(kDefaultTotalSeconds, kDefaultConnectSeconds);
}

}  // namespace wk
