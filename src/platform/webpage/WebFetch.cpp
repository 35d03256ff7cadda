// Downloads in the browser build: the page's fetch() in place of libcurl, with the same rules and
// the same results as the desktop (src/platform/web/Web.cpp). JavaScript keeps each download's
// state in a table by id; Web::Poll() collects the finished ones once per frame, so callbacks run
// where they run on the desktop. The browser follows redirects itself and shows none of the hops
// but the last: the address it ended at passes the same check as the first one (and the browser
// itself never lets an https page fetch plain http). Bodies are cut at the same limits while they
// stream in; a Content-Length over the limit is refused before the body.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/Web.h"
#include "platform/web/WebShared.h"

namespace {

// 1 with `scheme` and `host` written (NUL-terminated, cut at their sizes) when the browser's URL
// parser reads `url` as an absolute address, else 0.
EM_JS(int, wk_parse_url,
      (const char* url, char* scheme, int scheme_size, char* host, int host_size), {
        var parsed;
        try {
          parsed = new URL(UTF8ToString(url));
        } catch (e) {
          return 0;
        }
        stringToUTF8(parsed.protocol.slice(0, -1), scheme, scheme_size);  // "https:"
        stringToUTF8(parsed.hostname, host, host_size);
        return 1;
      });

EM_JS(void, wk_fetch_begin, (int id, const char* url, int limit, int total_ms), {
  var table = Module.wildkinFetches || (Module.wildkinFetches = {});
  var controller = new AbortController();
  var entry = {
    done : false,
    status : 0,
    error : "",
    body : null,
    url : "",
    why : "",
    controller : controller
  };
  table[id] = entry;
  var timer = setTimeout(
      function() {
        entry.why = "timed out";
        controller.abort();
      },
      total_ms);
  var finish = function(error) {
    clearTimeout(timer);
    if (error) entry.error = entry.why || error;
    entry.done = true;
  };
  fetch(UTF8ToString(url), {
    signal : controller.signal,
    credentials : "omit",
    cache : "no-cache",
    referrerPolicy : "no-referrer",
    redirect : "follow"
  })
      .then(function(response) {
        entry.status = response.status;
        entry.url = response.url;
        var declared = Number(response.headers.get("Content-Length"));
        if (declared > limit) {
          entry.why = "too large";
          controller.abort();
          return finish("too large");
        }
        var reader = response.body.getReader();
        var chunks = [];
        var size = 0;
        var pump = function() {
          return reader.read().then(function(part) {
            if (part.done) {
              var body = new Uint8Array(size);
              var at = 0;
              chunks.forEach(function(c) {
                body.set(c, at);
                at += c.length;
              });
              entry.body = body;
              return finish("");
            }
            size += part.value.length;
            if (size > limit) {
              entry.why = "too large";
              controller.abort();
              return finish("too large");
            }
            chunks.push(part.value);
            return pump();
          });
        };
        return pump();
      })
      .catch(function(e) {
        // fetch tells no more than "failed": refused, unreachable, or blocked by CORS.
        finish("could not connect");
      });
});

// 0 while running; 1 when done, with the status and the lengths of the body and the final address.
EM_JS(int, wk_fetch_poll, (int id, int* status, int* body_size, int* url_size, int* error_size), {
  var entry = Module.wildkinFetches && Module.wildkinFetches[id];
  if (!entry) {
    HEAP32[status >> 2] = 0;
    HEAP32[body_size >> 2] = 0;
    HEAP32[url_size >> 2] = 0;
    HEAP32[error_size >> 2] = lengthBytesUTF8("cancelled") + 1;
    return 1;
  }
  if (!entry.done) return 0;
  HEAP32[status >> 2] = entry.status;
  HEAP32[body_size >> 2] = entry.body ? entry.body.length : 0;
  HEAP32[url_size >> 2] = lengthBytesUTF8(entry.url) + 1;
  HEAP32[error_size >> 2] = lengthBytesUTF8(entry.error) + 1;
  return 1;
});

// Copies out a finished download and forgets it.
EM_JS(void, wk_fetch_take,
      (int id, unsigned char* body, char* url, int url_size, char* error, int error_size), {
        var table = Module.wildkinFetches || {};
        var entry = table[id];
        if (entry && entry.body) HEAPU8.set(entry.body, body);
        stringToUTF8(entry ? entry.url : "", url, url_size);
        stringToUTF8(entry ? entry.error : "cancelled", error, error_size);
        delete table[id];
      });

EM_JS(void, wk_fetch_abort, (int id), {
  var table = Module.wildkinFetches || {};
  var entry = table[id];
  if (entry) {
    entry.why = "cancelled";
    entry.controller.abort();
  }
  delete table[id];
});

}  // namespace

namespace wk {

std::optional<webdetail::Address> webdetail::Parse(const std::string& url) {
  char scheme[64] = {};
  char host[512] = {};
  if (!wk_parse_url(url.c_str(), scheme, sizeof scheme, host, sizeof host) || host[0] == '\0')
    return std::nullopt;
  return Address{scheme, host};
}

namespace {

using webdetail::Failure;
using webdetail::Printable;

struct Transfer {
  std::weak_ptr<WebRequest> request;
  const WebRequest* identity = nullptr;  // compared only, never dereferenced
  int id = 0;
  WebKind kind = WebKind::Text;
  bool loopback_http = false;
};

struct FetchState {
  int next_id = 1;
  std::vector<Transfer> transfers;
};

FetchState& State() {
  static FetchState state;
  return state;
}

// The result of a finished fetch, checked as the desktop checks each hop.
WebResult Settle(const Transfer& t, int status, std::vector<uint8_t>& body, const std::string& url,
                 const std::string& error) {
  if (!error.empty()) return Failure(error, status);
  bool loopback_http = false;
  if (!url.empty()) {
    if (auto refused = webdetail::Refusal(url, t.loopback_http, loopback_http))
      return Failure("redirect refused (" + *refused + ") to " + Printable(url), status);
  }
  if (status < 200 || status >= 300)
    return Failure("HTTP status " + std::to_string(status), status);
  return webdetail::Success(t.kind, body, status);
}

}  // namespace

std::shared_ptr<WebRequest> Web::Start(std::string url, WebKind kind) {
  std::shared_ptr<WebRequest> request(new WebRequest(url, kind));
  bool loopback_http = false;
  if (auto refused = webdetail::Refusal(url, true, loopback_http)) {
    request->Complete(Failure(*refused));
    return request;
  }
  FetchState& s = State();
  Transfer t;
  t.request = request;
  t.identity = request.get();
  t.id = s.next_id++;
  t.kind = kind;
  t.loopback_http = loopback_http;
  const size_t limit = kind == WebKind::Text ? kTextLimitBytes : kImageLimitBytes;
  const int total_ms = std::max(1, int(webdetail::Limits().total_seconds * 1000.0));
  wk_fetch_begin(t.id, url.c_str(), int(limit), total_ms);
  s.transfers.push_back(std::move(t));
  return request;
}

void Web::Poll() {
  FetchState& s = State();
  if (s.transfers.empty()) return;
  std::vector<std::pair<std::shared_ptr<WebRequest>, WebResult>> finished;
  for (size_t i = 0; i < s.transfers.size();) {
    Transfer& t = s.transfers[i];
    std::shared_ptr<WebRequest> request = t.request.lock();
    if (!request) {  // nobody is waiting for it any more
      wk_fetch_abort(t.id);
      s.transfers.erase(s.transfers.begin() + long(i));
      continue;
    }
    int status = 0, body_size = 0, url_size = 0, error_size = 0;
    if (!wk_fetch_poll(t.id, &status, &body_size, &url_size, &error_size)) {
      ++i;
      continue;
    }
    std::vector<uint8_t> body(size_t(std::max(body_size, 0)));
    std::string url(size_t(std::max(url_size, 1)), '\0');
    std::string error(size_t(std::max(error_size, 1)), '\0');
    wk_fetch_take(t.id, body.data(), url.data(), url_size, error.data(), error_size);
    url.resize(std::strlen(url.c_str()));
    error.resize(std::strlen(error.c_str()));
    finished.emplace_back(std::move(request), Settle(t, status, body, url, error));
    s.transfers.erase(s.transfers.begin() + long(i));
  }
  // Callbacks last: they may start, cancel or shut down downloads, which changes the table.
  for (auto& [request, result] : finished) request->Complete(std::move(result));
}

void Web::CancelRequest(WebRequest* request) {
  auto& list = State().transfers;
  auto it = std::find_if(list.begin(), list.end(),
                         [request](const Transfer& t) { return t.identity == request; });
  // Keeps the request alive through its callbacks even if one of them drops the caller's pointer.
  std::shared_ptr<WebRequest> keep;
  if (it != list.end()) {
    keep = it->request.lock();
    wk_fetch_abort(it->id);
    list.erase(it);
  }
  request->Complete(Failure("cancelled"));
}

void Web::Shutdown() {
  FetchState& s = State();
  std::vector<std::shared_ptr<WebRequest>> cancelled;
  auto transfers = std::move(s.transfers);
  s.transfers.clear();
  for (Transfer& t : transfers) {
    wk_fetch_abort(t.id);
    if (auto request = t.request.lock()) cancelled.push_back(std::move(request));
  }
  for (auto& request : cancelled) request->Complete(Failure("cancelled"));
}

int Web::Pending() {
  return int(State().transfers.size());
}

}  // namespace wk
