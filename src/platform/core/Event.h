#pragma once
// A typed event: handlers run in subscription order. Handlers may subscribe or unsubscribe while
// the event is being raised: one added during a raise first runs on the next raise; one removed
// during a raise is not called any more, even later in the same raise (it may belong to something
// that no longer exists).
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace wk {

struct Subscription {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Subscription Subscribe(Handler handler) {
    const uint64_t id = ++next_id_;
    handlers_.push_back({id, std::make_shared<const Handler>(std::move(handler))});
    return {id};
  }

  // Removes the handler; returns false when it was not subscribed (or already removed).
  bool Unsubscribe(Subscription& sub) {
    if (!sub.id) return false;
    for (auto& e : handlers_) {
      if (e.id == sub.id) {
        e.id = 0;
        sub.id = 0;
        if (raising_ == 0) Compact();
        return true;
      }
    }
    sub.id = 0;
    return false;
  }

  void Clear() {
    for (auto& e : handlers_) e.id = 0;
    if (raising_ == 0) Compact();
  }

  bool HasSubscribers() const {
    for (const auto& e : handlers_)
      if (e.id) return true;
    return false;
  }

  int Count() const {
    int n = 0;
    for (const auto& e : handlers_) n += e.id != 0;
    return n;
  }

  template <class... CallArgs>
  void Raise(CallArgs&&... args) {
    // Only the handlers present when the raise began; index-based because the list may grow.
    const size_t n = handlers_.size();
    ++raising_;
    for (size_t i = 0; i < n; ++i) {
      if (handlers_[i].id == 0) continue;
      // Hold it: the handler may unsubscribe itself, and the list may reallocate under it.
      std::shared_ptr<const Handler> h = handlers_[i].fn;
      (*h)(args...);
    }
    if (--raising_ == 0) Compact();
  }

 private:
  struct Entry {
    uint64_t id;
    std::shared_ptr<const Handler> fn;
  };
  void Compact() {
    std::erase_if(handlers_, [](const Entry& e) { return e.id == 0; });
  }
  std::vector<Entry> handlers_;
  uint64_t next_id_ = 0;
  int raising_ = 0;
};

}  // namespace wk
