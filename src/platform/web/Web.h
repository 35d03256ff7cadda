#pragma once
// Downloads of a text or an image by address, for the cross-promotion banner and the like. One
// libcurl multi handle, driven by Web::Poll() once per frame on the main thread: no threads of
// ours, no blocking waits. Only https is fetched (plain http only to this machine's loopback, for
// tests); every hop of a redirect passes the same check. Headless runs (App::Headless) fetch from
// loopback only: a test or a soak never goes out on the network. A failed download completes with an empty
// result and exactly one logged error line naming the reason and the address.
//
// Everything here belongs to the main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wk {

struct WebResult {
  bool ok = false;
  int http_status = 0;  // 0 when no answer came (refused, timed out, cancelled)
  std::string error;    // the reason of a failure, empty on success
  std::string text;     // body of a text download
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // image decoded to 8-bit RGBA, rows top to bottom
};

enum class WebKind { Text, Image };

// The shared state of one download. The caller keeps the shared_ptr; dropping the last one
// abandons the download (it is stopped at the next Poll, silently).
class WebRequest {
 public:
  bool Done() const { return done_; }
  // Meaningful once Done(); an empty failed result before that.
  const WebResult& Result() const { return result_; }
  const std::string& Url() const { return url_; }
  WebKind Kind() const { return kind_; }

  // Called once when the download completes, from Poll() (or at once when already done). Several
  // may be registered; they run in registration order.
  void OnDone(std::function<void(const WebResult&)> callback);
  // Stops the download now and completes it as failed with reason "cancelled". No-op when done.
  void Cancel();

  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

 private:
  friend class Web;
  WebRequest(std::string url, WebKind kind) : url_(std::move(url)), kind_(kind) {}
  // Logs the failure once (when !ok), stores the result and runs the callbacks.
  void Complete(WebResult result);

  std::string url_;
  WebKind kind_;
  bool done_ = false;
  WebResult result_;
  std::vector<std::function<void(const WebResult&)>> callbacks_;
};

class Web {
 public:
  static constexpr size_t kTextLimitBytes = size_t(1) << 20;
  static constexpr size_t kImageLimitBytes = size_t(8) << 20;
  // A tiny file may still claim a huge picture; anything wider or taller is refused undecoded.
  static constexpr int kMaxImageSide = 4096;
  static constexpr int kMaxRedirects = 3;
  static constexpr double kDefaultTotalSeconds = 10.0;
  static constexpr double kDefaultConnectSeconds = 5.0;

  static std::shared_ptr<WebRequest> GetText(std::string url);
  static std::shared_ptr<WebRequest> GetImage(std::string url);

  // Once per frame: moves every transfer on as far as it can without waiting and completes the
  // finished ones. Callbacks run after curl's bookkeeping, so they may start or cancel downloads.
  static void Poll();
  // Cancels every download (each completes as failed "cancelled") and releases libcurl.
  static void Shutdown();
  static int Pending();

  // Time limits of downloads started from now on; a redirect counts against the same limit.
  static void SetTimeLimits(double total_seconds, double connect_seconds);
  static double TotalTimeLimit();
  static double ConnectTimeLimit();
  static void ResetTimeLimits();

 private:
  friend class WebRequest;
  static std::shared_ptr<WebRequest> Start(std::string url, WebKind kind);
  static void CancelRequest(WebRequest* request);
};

// Decodes PNG, JPEG, BMP, TGA or GIF (first frame) bytes to RGBA8. False, with outputs emptied,
// for anything else or for a picture larger than Web::kMaxImageSide on a side.
bool DecodeImage(const uint8_t* data, size_t size, int& width, int& height,
                 std::vector<uint8_t>& rgba);

}  // namespace wk
