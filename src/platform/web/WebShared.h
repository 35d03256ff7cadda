#pragma once
// What the two transports of downloads share (libcurl's on the desktop, the browser's fetch in the
// browser build): the address rules, failures, and the decoding of a finished body. Internal to
// src/platform/web and src/platform/webpage.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/Web.h"

namespace wk::webdetail {

struct Address {
  std::string scheme;  // lower case
  std::string host;
};

// The scheme and host of `url` as the transport itself will read them; nothing for a malformed
// address. Each transport defines it with its own parser, so the host we check is the host it
// connects to ("http://127.0.0.1@example.com/" goes to example.com).
std::optional<Address> Parse(const std::string& url);

// Addresses go into the log as they came, minus anything that could break the log line.
std::string Printable(std::string_view url);
bool IsLoopbackHost(const std::string& host);
// Null when the address may be fetched. Plain http is for tests against this machine only, and a
// redirect may keep it only when it already had it: an https page never sends us into local
// services.
std::optional<std::string> Refusal(const std::string& url, bool http_loopback_allowed,
                                   bool& loopback_http);
WebResult Failure(std::string reason, int http_status = 0);
// The result of a body that arrived whole with a 2xx status: the text, or the decoded picture
// ("not an image" when it is not one).
WebResult Success(WebKind kind, const std::vector<uint8_t>& body, int http_status);

struct TimeLimits {
  double total_seconds = Web::kDefaultTotalSeconds;
  double connect_seconds = Web::kDefaultConnectSeconds;
};
TimeLimits& Limits();

}  // namespace wk::webdetail
