#pragma once
// A typed event: handlers run in subscription order. Every subscription has an owner, so no handler
// outlives what it talks to:
//   - `Connection c = ev.Subscribe(fn);` the connection unsubscribes when it is destroyed (keep it
//     as a member of whatever the handler captures);
//   - `ev.Subscribe(this, fn);` from a component: the component owns the subscription, which ends
//     when the component is destroyed (after its OnDestroy);
//   - `ev.Subscribe(connections, fn);` a `Connections` set owns it (tests, services).
// Either side may go first: an event destroyed before its connections leaves them disconnected.
// Handlers may subscribe or unsubscribe while the event is being raised: one added during a raise
// first runs on the next raise; one removed during a raise is not called any more, even later in
// the same raise (it may belong to something that no longer exists). An event may even be destroyed
// by one of its own handlers; the raise in progress ends safely.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace wk {

namespace detail {
// The part of an event's state that a connection needs, whatever the event's arguments.
class EventState {
 public:
  virtual ~EventState() = default;
  // Removes the handler; false when it is not subscribed (any more).
  virtual bool Remove(uint64_t id) = 0;
  virtual bool Has(uint64_t id) const = 0;
};
}  // namespace detail

// One live subscription. Move-only; unsubscribes when destroyed or assigned over.
class Connection {
 public:
  Connection() = default;
  Connection(Connection&& o) noexcept : state_(std::move(o.state_)), id_(o.id_) { o.id_ = 0; }
  Connection& operator=(Connection&& o) noexcept {
    if (this != &o) {
      Disconnect();
      state_ = std::move(o.state_);
      id_ = o.id_;
      o.id_ = 0;
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  // Removes the handler; false when it was not subscribed (never, already removed, or the event
  // is gone).
  bool Disconnect() {
    const uint64_t id = id_;
    id_ = 0;
    auto state = state_.lock();
    state_.reset();
    return id && state && state->Remove(id);
  }
  bool connected() const {
    if (!id_) return false;
    auto state = state_.lock();
    return state && state->Has(id_);
  }
  explicit operator bool() const { return connected(); }

 private:
  template <class... Args>
  friend class Event;
  Connection(std::weak_ptr<detail::EventState> state, uint64_t id)
      : state_(std::move(state)), id_(id) {}
  std::weak_ptr<detail::EventState> state_;
  uint64_t id_ = 0;
};

// A set of connections owned together: all of them end when it is cleared or destroyed.
class Connections {
 public:
  void Add(Connection c) {
    if (!c) return;
    // Drop the ones whose events went away before growing.
    if (list_.size() == list_.capacity())
      std::erase_if(list_, [](const Connection& x) { return !x.connected(); });
    list_.push_back(std::move(c));
  }
  void Clear() {
    // Moved out first: a handler being disconnected must not see a half-cleared list.
    std::vector<Connection> gone = std::move(list_);
    list_.clear();
  }
  bool empty() const { return list_.empty(); }

 private:
  std::vector<Connection> list_;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  Event(Event&& o) noexcept = default;
  Event& operator=(Event&& o) noexcept {
    if (this != &o) {
      Clear();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  // Connections still held elsewhere simply stop being connected; a raise in progress calls no
  // further handler.
  ~Event() { Clear(); }

  [[nodiscard]] Connection Subscribe(Handler handler) {
    if (!state_) state_ = std::make_shared<State>();
    const uint64_t id = ++state_->next_id;
    state_->handlers.push_back({id, std::make_shared<const Handler>(std::move(handler))});
    return Connection(state_, id);
  }

  // The subscription belongs to `owner`: a `Connections` set, or anything with a
  // `connections()` set (every component has one, ended when the component is destroyed).
  void Subscribe(Connections& owner, Handler handler) { owner.Add(Subscribe(std::move(handler))); }
  template <class Owner>
  requires requires(Owner* o) {
    { o->connections() } -> std::same_as<Connections&>;
  }
  void Subscribe(Owner* owner, Handler handler) {
    owner->connections().Add(Subscribe(std::move(handler)));
  }

  // Removes the handler; returns false when it was not subscribed (or already removed).
  bool Unsubscribe(Connection& connection) { return connection.Disconnect(); }

  // Removes every handler, whoever owns it.
  void Clear() {
    if (!state_) return;
    for (auto& e : state_->handlers) e.id = 0;
    state_->CompactIfIdle();
  }

  bool HasSubscribers() const { return Count() > 0; }

  int Count() const {
    int n = 0;
    if (state_)
      for (const auto& e : state_->handlers) n += e.id != 0;
    return n;
  }

  template <class... CallArgs>
  void Raise(CallArgs&&... args) {
    if (!state_) return;
    // Held for the whole raise: a handler may destroy the event itself.
    std::shared_ptr<State> state = state_;
    // Only the handlers present when the raise began; index-based because the list may grow.
    const size_t n = state->handlers.size();
    ++state->raising;
    for (size_t i = 0; i < n; ++i) {
      if (state->handlers[i].id == 0) continue;
      // Held too: the handler may unsubscribe itself, and the list may reallocate under it.
      std::shared_ptr<const Handler> h = state->handlers[i].fn;
      (*h)(args...);
    }
    --state->raising;
    state->CompactIfIdle();
  }

 private:
  struct Entry {
    uint64_t id;
    std::shared_ptr<const Handler> fn;
  };
  struct State final : detail::EventState {
    std::vector<Entry> handlers;
    uint64_t next_id = 0;
    int raising = 0;
    bool Remove(uint64_t id) override {
      for (auto& e : handlers)
        if (e.id == id) {
          e.id = 0;
          CompactIfIdle();
          return true;
        }
      return false;
    }
    bool Has(uint64_t id) const override {
      for (const auto& e : handlers)
        if (e.id == id) return true;
      return false;
    }
    void CompactIfIdle() {
      if (raising == 0) std::erase_if(handlers, [](const Entry& e) { return e.id == 0; });
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace wk
