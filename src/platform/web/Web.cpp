#include "platform/web/Web.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/core/Log.h"
#include "platform/web/WebShared.h"

namespace wk {

namespace {

// libcurl and the TLS, name-lookup and compression libraries it brings (some thirty, about 5 MB of
// the process once mapped and relocated) are loaded by the first download, not at start: most
// runs never download anything. Without the library a download fails, saying so; the game plays.
struct CurlLibrary {
  bool loaded = false;
  CURLU* (*url)();
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  void (*url_cleanup)(CURLU*);
  void (*free)(void*);
  CURLcode (*global_init)(long);
  void (*global_cleanup)();
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM*);
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
};

template <class F>
bool Resolve(void* library, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(library, name));
  return fn != nullptr;
}

// The library, loaded on first use; `loaded` is false when it is missing or incomplete (said
// once in the log).
const CurlLibrary& Curl() {
  static const CurlLibrary library = [] {
    CurlLibrary c{};
    void* so = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!so) {
      const char* why = dlerror();
      Log::Error(std::string("Downloads are off: libcurl cannot be loaded (") +
                 (why ? why : "not found") + ")");
      return c;
    }
    c.loaded = Resolve(so, "curl_url", c.url) && Resolve(so, "curl_url_set", c.url_set) &&
               Resolve(so, "curl_url_get", c.url_get) &&
               Resolve(so, "curl_url_cleanup", c.url_cleanup) && Resolve(so, "curl_free", c.free) &&
               Resolve(so, "curl_global_init", c.global_init) &&
               Resolve(so, "curl_global_cleanup", c.global_cleanup) &&
               Resolve(so, "curl_multi_init", c.multi_init) &&
               Resolve(so, "curl_multi_cleanup", c.multi_cleanup) &&
               Resolve(so, "curl_multi_add_handle", c.multi_add_handle) &&
               Resolve(so, "curl_multi_remove_handle", c.multi_remove_handle) &&
               Resolve(so, "curl_multi_perform", c.multi_perform) &&
               Resolve(so, "curl_multi_info_read", c.multi_info_read) &&
               Resolve(so, "curl_easy_init", c.easy_init) &&
               Resolve(so, "curl_easy_cleanup", c.easy_cleanup) &&
               Resolve(so, "curl_easy_setopt", c.easy_setopt) &&
               Resolve(so, "curl_easy_getinfo", c.easy_getinfo) &&
               Resolve(so, "curl_easy_strerror", c.easy_strerror);
    // Kept loaded to the end of the program: curl's global state lives in it.
    if (!c.loaded) Log::Error("Downloads are off: this libcurl lacks functions the game uses");
    return c;
  }();
  return library;
}

}  // namespace

// libcurl's own parser, so the host we check is the host curl will connect to.
std::optional<webdetail::Address> webdetail::Parse(const std::string& url) {
  const CurlLibrary& curl = Curl();
  if (!curl.loaded) return std::nullopt;
  CURLU* handle = curl.url();
  if (!handle) return std::nullopt;
  std::optional<Address> out;
  char* scheme = nullptr;
  char* host = nullptr;
  if (curl.url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl.url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl.url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK && host[0] != '\0') {
    std::string lower = scheme;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    out = Address{std::move(lower), host};
  }
  curl.free(scheme);
  curl.free(host);
  curl.url_cleanup(handle);
  return out;
}

namespace {

using webdetail::Failure;
using webdetail::Printable;
using webdetail::Refusal;

using Clock = std::chrono::steady_clock;

// One download in flight. Owned by the state's table; curl's write callback and CURLOPT_PRIVATE
// point at it, so it never moves (the table holds unique_ptrs).
struct Transfer {
  std::weak_ptr<WebRequest> request;
  const WebRequest* identity = nullptr;  // compared only, never dereferenced
  CURL* easy = nullptr;
  WebKind kind = WebKind::Text;
  std::string url;  // the current hop
  bool loopback_http = false;
  size_t limit = 0;
  std::vector<uint8_t> body;
  bool too_large = false;
  int redirects = 0;
  Clock::time_point deadline;
  char error[CURL_ERROR_SIZE] = {};
};

struct WebState {
  bool curl_ready = false;
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
};

WebState& State() {
  static WebState state;
  return state;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // MAXFILESIZE only trusts a Content-Length; a body without one is stopped here. Returning short
  // makes curl abort the transfer with CURLE_WRITE_ERROR.
  if (bytes > t->limit - t->body.size()) {
    t->too_large = true;
    return 0;
  }
  t->body.insert(t->body.end(), data, data + bytes);
  return bytes;
}

long Milliseconds(double seconds) {
  return std::max(1L, long(seconds * 1000.0));
}

bool EnsureCurl() {
  WebState& s = State();
  if (!Curl().loaded) return false;
  if (!s.curl_ready) {
    if (Curl().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
    s.curl_ready = true;
  }
  if (!s.multi) s.multi = Curl().multi_init();
  return s.multi != nullptr;
}

// Points the transfer's handle at its current hop, with what is left of the time limit.
bool Configure(Transfer& t) {
  const double left = std::chrono::duration<double>(t.deadline - Clock::now()).count();
  if (left <= 0.0) return false;
  const long total_ms = Milliseconds(left);
  const long connect_ms = std::min(total_ms, Milliseconds(webdetail::Limits().connect_seconds));
  t.body.clear();
  t.too_large = false;
  t.error[0] = '\0';
  CURL* e = t.easy;
  bool ok = true;
  ok &= Curl().easy_setopt(e, CURLOPT_URL, t.url.c_str()) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
  // Redirects are followed by Poll, hop by hop, so each target passes Refusal() first; curl's own
  // following stays off, and is bounded even if someone turns it on.
  ok &= Curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_MAXREDIRS, long(Web::kMaxRedirects)) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connect_ms) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, total_ms) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.limit)) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_WRITEDATA, &t) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_ERRORBUFFER, t.error) == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_PRIVATE, &t) == CURLE_OK;
  // A proxy from the environment must never see loopback traffic (nor hold tests hostage).
  ok &= Curl().easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1") == CURLE_OK;
  ok &= Curl().easy_setopt(e, CURLOPT_USERAGENT, "Wildkin") == CURLE_OK;
  return ok;
}

void Release(Transfer& t) {
  if (!t.easy) return;
  if (State().multi) Curl().multi_remove_handle(State().multi, t.easy);
  Curl().easy_cleanup(t.easy);
  t.easy = nullptr;
}

// Removes the transfer from the table and frees its handle.
void Drop(Transfer* t) {
  auto& list = State().transfers;
  auto it = std::find_if(list.begin(), list.end(), [t](const auto& p) { return p.get() == t; });
  if (it == list.end()) return;
  Release(**it);
  list.erase(it);
}

std::string CurlReason(CURLcode code, const Transfer& t) {
  if (t.too_large || code == CURLE_FILESIZE_EXCEEDED) return "too large";
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return "timed out";
    case CURLE_COULDNT_CONNECT:
      return "could not connect";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "could not resolve host";
    case CURLE_PEER_FAILED_VERIFICATION:
      return std::string("certificate check failed (") + t.error + ")";
    default:
      break;
  }
  return t.error[0] ? std::string(t.error) : std::string(Curl().easy_strerror(code));
}

enum class Outcome { Finished, Redirected };

// Decides what a finished hop means: a result, or the next hop (already configured).
Outcome Settle(Transfer& t, CURLcode code, WebResult& result) {
  if (code != CURLE_OK) {
    result = Failure(CurlReason(code, t));
    return Outcome::Finished;
  }
  long status = 0;
  Curl().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  const int http = int(status);
  if (http >= 300 && http < 400) {
    char* location = nullptr;
    Curl().easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
    if (!location) {
      result = Failure("HTTP status " + std::to_string(http), http);
      return Outcome::Finished;
    }
    if (t.redirects >= Web::kMaxRedirects) {
      result = Failure("too many redirects", http);
      return Outcome::Finished;
    }
    const std::string target = location;  // owned by the handle until it is reused
    bool loopback_http = false;
    if (auto refused = Refusal(target, t.loopback_http, loopback_http)) {
      result = Failure("redirect refused (" + *refused + ") to " + Printable(target), http);
      return Outcome::Finished;
    }
    t.url = target;
    t.loopback_http = loopback_http;
    ++t.redirects;
    if (!Configure(t)) {
      result = Failure("timed out", http);
      return Outcome::Finished;
    }
    return Outcome::Redirected;
  }
  if (http < 200 || http >= 300) {
    result = Failure("HTTP status " + std::to_string(http), http);
    return Outcome::Finished;
  }
  result = webdetail::Success(t.kind, t.body, http);
  return Outcome::Finished;
}

}  // namespace

std::shared_ptr<WebRequest> Web::Start(std::string url, WebKind kind) {
  std::shared_ptr<WebRequest> request(new WebRequest(url, kind));
  if (!Curl().loaded) {
    request->Complete(Failure("libcurl could not start"));
    return request;
  }
  bool loopback_http = false;
  if (auto refused = Refusal(url, true, loopback_http)) {
    request->Complete(Failure(*refused));
    return request;
  }
  if (!EnsureCurl()) {
    request->Complete(Failure("libcurl could not start"));
    return request;
  }
  WebState& s = State();
  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->identity = request.get();
  t->kind = kind;
  t->url = std::move(url);
  t->loopback_http = loopback_http;
  t->limit = kind == WebKind::Text ? kTextLimitBytes : kImageLimitBytes;
  t->deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(webdetail::Limits().total_seconds));
  t->easy = Curl().easy_init();
  if (!t->easy || !Configure(*t) || Curl().multi_add_handle(s.multi, t->easy) != CURLM_OK) {
    if (t->easy) Curl().easy_cleanup(t->easy);
    request->Complete(Failure("could not set up the transfer"));
    return request;
  }
  s.transfers.push_back(std::move(t));
  return request;
}

void Web::Poll() {
  WebState& s = State();
  if (s.transfers.empty() || !s.multi) return;

  // Nobody is waiting for these any more.
  for (size_t i = s.transfers.size(); i-- > 0;) {
    if (s.transfers[i]->request.expired()) Drop(s.transfers[i].get());
  }
  if (s.transfers.empty()) return;

  int running = 0;
  Curl().multi_perform(s.multi, &running);

  std::vector<std::pair<std::shared_ptr<WebRequest>, WebResult>> finished;
  std::vector<Transfer*> next_hops;
  int queued = 0;
  while (CURLMsg* msg = Curl().multi_info_read(s.multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    Curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    const CURLcode code = msg->data.result;
    Curl().multi_remove_handle(s.multi, msg->easy_handle);
    if (!t) continue;
    WebResult result;
    if (Settle(*t, code, result) == Outcome::Redirected) {
      next_hops.push_back(t);
      continue;
    }
    if (auto request = t->request.lock())
      finished.emplace_back(std::move(request), std::move(result));
    Drop(t);
  }
  // Re-added only after curl's message queue is drained, so no message of the old hop is mixed up
  // with the new one.
  for (Transfer* t : next_hops) {
    if (Curl().multi_add_handle(s.multi, t->easy) != CURLM_OK) {
      if (auto request = t->request.lock())
        finished.emplace_back(std::move(request), Failure("could not follow the redirect"));
      Drop(t);
    }
  }
  // Callbacks last: they may start, cancel or shut down downloads, which changes the table.
  for (auto& [request, result] : finished) request->Complete(std::move(result));
}

void Web::CancelRequest(WebRequest* request) {
  auto& list = State().transfers;
  auto it = std::find_if(list.begin(), list.end(),
                         [request](const auto& t) { return t->identity == request; });
  // Keeps the request alive through its callbacks even if one of them drops the caller's pointer.
  std::shared_ptr<WebRequest> keep;
  if (it != list.end()) {
    keep = (*it)->request.lock();
    Drop(it->get());
  }
  request->Complete(Failure("cancelled"));
}

void Web::Shutdown() {
  WebState& s = State();
  std::vector<std::shared_ptr<WebRequest>> cancelled;
  auto transfers = std::move(s.transfers);
  s.transfers.clear();
  for (auto& t : transfers) {
    if (auto request = t->request.lock()) cancelled.push_back(std::move(request));
    Release(*t);
  }
  transfers.clear();
  if (s.multi) Curl().multi_cleanup(s.multi);
  s.multi = nullptr;
  if (s.curl_ready) Curl().global_cleanup();
  s.curl_ready = false;
  for (auto& request : cancelled) request->Complete(Failure("cancelled"));
}

int Web::Pending() {
  return int(State().transfers.size());
}

}  // namespace wk
