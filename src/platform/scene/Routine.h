#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the frame loop.
//
//   wk::Routine PlayerController::cr_Sleep() {
//     co_await wk::WaitSeconds(2);       // game time: stands still while the time scale is 0
//     co_await wk::WaitRealSeconds(1);   // real time
//     co_await wk::NextFrame();
//     co_await wk::WaitUntil([this] { return grounded; });
//     co_await cr_Other();               // runs another routine to its end, inside this one
//   }
//   StartRoutine("cr_Sleep", cr_Sleep());
//
// The scheduler owns every frame. Stopping a routine (by name, stop-all, switching its component
// or entity off, destroying it) destroys its frame at once, so a routine never wakes up after its
// component is gone; after a co_await a routine may assume its own component is alive, and nothing
// else. A wait of 0 seconds resumes on the next frame. An exception escaping a routine is logged
// and ends that routine only. Frames come from a pooled allocator: steady play does not touch the
// heap.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace wk {

using RoutineId = uint64_t;

namespace detail {
struct RoutineRecord;
void* AllocateFrame(size_t size);
void FreeFrame(void* p, size_t size);
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    detail::RoutineRecord* record = nullptr;
    std::coroutine_handle<> parent;  // set while this routine runs inside another

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    static void* operator new(size_t size) { return detail::AllocateFrame(size); }
    static void operator delete(void* p, size_t size) { detail::FreeFrame(p, size); }
  };

  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  // Awaiting a routine runs it to its end as part of the awaiting one.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> awaiting) noexcept;
  void await_resume() const noexcept {}

  std::coroutine_handle<promise_type> Release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return bool(h_); }

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  std::coroutine_handle<promise_type> h_;
};

using RoutineHandle = std::coroutine_handle<Routine::promise_type>;

namespace detail {
enum class WaitKind : uint8_t { None, NextFrame, GameSeconds, RealSeconds, Until };
// Records the wait of the routine `h` belongs to.
void SetWait(RoutineHandle h, WaitKind kind, double seconds, bool (*pred)(void*), void* ctx);
}  // namespace detail

struct WaitSeconds {
  explicit WaitSeconds(double seconds) : seconds(seconds) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(RoutineHandle h) const {
    detail::SetWait(h, detail::WaitKind::GameSeconds, seconds, nullptr, nullptr);
  }
  void await_resume() const noexcept {}
};

struct WaitRealSeconds {
  explicit WaitRealSeconds(double seconds) : seconds(seconds) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(RoutineHandle h) const {
    detail::SetWait(h, detail::WaitKind::RealSeconds, seconds, nullptr, nullptr);
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(RoutineHandle h) const {
    detail::SetWait(h, detail::WaitKind::NextFrame, 0, nullptr, nullptr);
  }
  void await_resume() const noexcept {}
};

// Resumes on the first frame after this one on which `pred()` is true. The predicate lives in the
// routine's frame; nothing is allocated.
template <class F>
struct WaitUntil {
  explicit WaitUntil(F f) : pred(std::move(f)) {}
  F pred;
  bool await_ready() const noexcept { return false; }
  void await_suspend(RoutineHandle h) {
    detail::SetWait(
        h, detail::WaitKind::Until, 0,
        [](void* ctx) -> bool { return static_cast<F*>(ctx)->operator()(); }, &pred);
  }
  void await_resume() const noexcept {}
};
template <class F>
WaitUntil(F) -> WaitUntil<F>;

}  // namespace wk
