/*
 * Runs coroutines and timed calls for components, one pass per frame. Start runs a routine at once
 * up to its first wait; SetWait notes that wait in the routine's record, and Tick resumes the
 * innermost frame, the leaf, once it is over. A child routine shares the record of the one
 * awaiting it, so a whole chain is a single entry in active_. Ended entries are blanked or marked
 * dead and removed later, because routines and callbacks may start or stop others in the middle of
 * a walk.
 */
#include "platform/scene/Scheduler.h"

#include <algorithm>
#include <array>
#include <new>

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Component.h"

namespace wk {
namespace detail {

// Coroutine frames in size classes of 64 bytes, kept on free lists once made: the game starts
// short routines all the time, and steady play must not reach the heap for them.
namespace {
constexpr size_t kClass = 64;
constexpr size_t kClasses = 32;  // frames up to 2 KiB are pooled
struct FreeNode {
  FreeNode* next;
};
std::array<FreeNode*, kClasses>& FreeLists() {
  static std::array<FreeNode*, kClasses> lists{};
  return lists;
}
}  // namespace

// Rounds the size up to whole classes: 100 bytes give class 2, a block of 128. From 1985 bytes the
// class is 32, and the frame goes straight to the heap.
void* AllocateFrame(size_t size) {
  const size_t cls = (size + kClass - 1) / kClass;
  if (cls >= kClasses) return ::operator new(size);
  FreeNode*& head = FreeLists()[cls];
  if (head) {
    FreeNode* n = head;
    head = n->next;
    return n;
  }
  return ::operator new(cls* kClass);
}

// The size must be the one given to AllocateFrame, since the class is worked out again from it. A
// pooled block holds its own list link in its first bytes.
void FreeFrame(void* p, size_t size) {
  const size_t cls = (size + kClass - 1) / kClass;
  if (cls >= kClasses) {
    ::operator delete(p);
    return;
  }
  FreeNode* n = static_cast<FreeNode*>(p);
  n->next = FreeLists()[cls];
  FreeLists()[cls] = n;
}

void SetWait(RoutineHandle h, WaitKind kind, double seconds, bool (*pred)(void*), void* ctx) {
  RoutineRecord* r = h.promise().record;
  WK_ASSERT(r, "co_await a wait only inside a routine started with StartRoutine");
  r->wait = kind;
  // Tick passes over a routine that suspended in the current frame, so even a wait of zero seconds
  // lasts until a later frame.
  r->suspended_frame = Time::FrameCount();
  r->pred = pred;
  r->pred_ctx = ctx;
  if (kind == WaitKind::GameSeconds)
    r->wake = Time::Now() + seconds;
  else if (kind == WaitKind::RealSeconds)
    r->wake = Time::UnscaledNow() + seconds;
}

}  // namespace detail

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  // A finished child hands control straight to its parent, which becomes the leaf again. After a
  // stop request the parent must not run on, so control falls back to Resume, which ends the whole
  // chain.
  if (p.parent && p.record && !p.record->stop_requested) {
    p.record->leaf = RoutineHandle::from_address(p.parent.address());
    return p.parent;
  }
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Log::Error("Routine \"" + (record ? record->name : std::string("?")) +
             "\" ended by an error: " + what);
  // Makes the final awaiter skip the parents: an error in a child ends the whole routine and is
  // not passed up to the awaiting code.
  if (record) record->stop_requested = true;
}

// Awaiting a child starts it at once, without a trip through the scheduler. As the new leaf it is
// what Tick resumes until it finishes.
std::coroutine_handle<> Routine::await_suspend(
    std::coroutine_handle<promise_type> awaiting) noexcept {
  detail::RoutineRecord* r = awaiting.promise().record;
  h_.promise().record = r;
  h_.promise().parent = awaiting;
  if (r) r->leaf = h_;
  return h_;
}

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() {
  Clear();
}

detail::RoutineRecord* Scheduler::Allocate() {
  if (free_.empty()) {
    storage_.push_back(std::make_unique<detail::RoutineRecord>());
    // Every record may come back at once: room for all of them, so finishing never allocates.
    if (free_.capacity() < storage_.size()) free_.reserve(storage_.capacity());
    return storage_.back().get();
  }
  detail::RoutineRecord* r = free_.back();
  free_.pop_back();
  return r;
}

RoutineId Scheduler::Start(Component* owner, std::string_view name, Routine routine) {
  // From here the frame belongs to the scheduler, so the refusal below has to destroy it.
  RoutineHandle h = routine.Release();
  if (!h) return 0;
  if (!owner || !owner->IsActiveAndEnabled()) {
    Log::Error("Routine \"" + std::string(name) + "\" couldn't be started because \"" +
               (owner ? owner->entity().name() : std::string("?")) + "\" is switched off");
    h.destroy();
    return 0;
  }
  detail::RoutineRecord* r = Allocate();
  *r = detail::RoutineRecord{};
  r->id = ++next_id_;
  r->owner = owner;
  r->owner_handle = owner;
  r->name.assign(name);
  r->root = r->leaf = h;
  // Must come before the slot is taken, as compacting changes the length of the list.
  Compact();
  r->slot = int(active_.size());
  h.promise().record = r;
  active_.push_back(r);
  ++owner->routine_count_;
  // Read before resuming: a routine that ends without waiting gives its record back, and another
  // may already be using it.
  const RoutineId id = r->id;
  Resume(r);
  return id;
}

void Scheduler::Resume(detail::RoutineRecord* r) {
  r->running = true;
  // Cleared so that a routine which suspends without setting a new wait is seen as ended below.
  r->wait = detail::WaitKind::None;
  r->leaf.resume();
  r->running = false;
  if (r->root.done() || r->stop_requested || r->wait == detail::WaitKind::None) Finish(r);
}

void Scheduler::Finish(detail::RoutineRecord* r) {
  if (r->running) {
    // Stopped from inside itself: the frame is in use; it goes when the routine next suspends.
    r->stop_requested = true;
    return;
  }
  RoutineHandle root = r->root;
  r->root = {};
  r->leaf = {};
  if (r->slot >= 0) {
    active_[size_t(r->slot)] = nullptr;
    ++holes_;
  }
  if (Component* owner = r->owner_handle.Get()) --owner->routine_count_;
  r->slot = -1;
  r->owner = nullptr;
  // There is always room here, because Allocate reserves space for every record.
  free_.push_back(r);
  // Destroying the frame runs destructors of its locals, which may be anything; the record is
  // already detached so nothing can find it again.
  if (root) root.destroy();
}

void Scheduler::Compact() {
  // Compacts only when holes are both 64 or more and at least half the list: 64 holes in 100
  // entries are enough, 64 in 200 are not.
  if (walking_ > 0 || holes_ < 64 || holes_ * 2 < int(active_.size())) return;
  std::erase(active_, nullptr);
  for (size_t i = 0; i < active_.size(); ++i) active_[i]->slot = int(i);
  holes_ = 0;
}

void Scheduler::Stop(Component* owner, std::string_view name) {
  if (!owner || owner->routine_count_ == 0) return;
  ++walking_;
  // Goes by index and reads the size each turn, since a destructor run by Finish may start a
  // routine and move the list's storage.
  for (size_t i = 0; i < active_.size(); ++i) {
    detail::RoutineRecord* r = active_[i];
    if (r && r->owner == owner && r->name == name) Finish(r);
  }
  --walking_;
}

void Scheduler::Stop(RoutineId id) {
  // Iterators are fine here because the loop is left right after Finish. Ids start at 1, so the 0
  // of a failed Start matches nothing.
  for (detail::RoutineRecord* r : active_)
    if (r && r->id == id) {
      Finish(r);
      return;
    }
}

void Scheduler::StopAll(Component* owner) {
  if (!owner || owner->routine_count_ == 0) return;
  ++walking_;
  for (size_t i = 0; i < active_.size(); ++i) {
    detail::RoutineRecord* r = active_[i];
    if (r && r->owner == owner) Finish(r);
  }
  --walking_;
}

bool Scheduler::IsRunning(const Component* owner, std::string_view name) const {
  if (!owner || owner->routine_count_ == 0) return false;
  for (const detail::RoutineRecord* r : active_)
    if (r && r->owner == owner && r->name == name && !r->stop_requested) return true;
  return false;
}

int Scheduler::Count() const {
  int n = 0;
  for (const detail::RoutineRecord* r : active_) n += r != nullptr;
  return n;
}

void Scheduler::Invoke(Component* owner, std::string_view name, double delay, double repeat,
                       std::function<void()> fn) {
  // The set frame keeps a call with no delay, or a negative one, from running before a later
  // frame. The owner must not be null.
  Delayed d{owner,  ComponentHandle(owner), std::string(name), Time::Now() + std::max(0.0, delay),
            repeat, Time::FrameCount(),     std::move(fn)};
  delayed_.push_back(std::move(d));
  ++owner->invoke_count_;
}

void Scheduler::CancelInvoke(Component* owner, std::string_view name) {
  if (!owner || owner->invoke_count_ == 0) return;
  for (Delayed& d : delayed_)
    if (!d.dead && d.owner == owner && d.name == name) {
      // Only marked, as Tick may be walking the list; Tick erases it at its end. The dead test
      // keeps the count from dropping twice.
      d.dead = true;
      --owner->invoke_count_;
    }
}

void Scheduler::CancelAllInvokes(Component* owner) {
  if (!owner || owner->invoke_count_ == 0) return;
  for (Delayed& d : delayed_)
    if (!d.dead && d.owner == owner) d.dead = true;
  owner->invoke_count_ = 0;
}

bool Scheduler::IsInvoking(const Component* owner, std::string_view name) const {
  if (!owner || owner->invoke_count_ == 0) return false;
  for (const Delayed& d : delayed_)
    if (!d.dead && d.owner == owner && d.name == name) return true;
  return false;
}

void Scheduler::Tick() {
  const int64_t frame = Time::FrameCount();
  const double now = Time::Now();
  const double real_now = Time::UnscaledNow();
  // Routines started during this pass already ran up to their first wait; they are looked at
  // from the next frame on.
  const size_t n = active_.size();
  ++walking_;
  for (size_t i = 0; i < n; ++i) {
    detail::RoutineRecord* r = active_[i];
    if (!r || r->running || r->suspended_frame >= frame) continue;
    if (!r->owner_handle.Get()) {
      Finish(r);
      continue;
    }
    bool due = false;
    switch (r->wait) {
      case detail::WaitKind::NextFrame:
        due = true;
        break;
      case detail::WaitKind::GameSeconds:
        due = now >= r->wake;
        break;
      case detail::WaitKind::RealSeconds:
        due = real_now >= r->wake;
        break;
      case detail::WaitKind::Until:
        // The test runs in the routine's frame and may switch its component off: while it runs
        // the frame counts as in use, so a stop only marks it and it ends here.
        r->running = true;
        // A stop made inside the test is picked up below, before the routine could be resumed.
        due = r->pred(r->pred_ctx);
        r->running = false;
        if (r->stop_requested) {
          Finish(r);
          continue;
        }
        break;
      case detail::WaitKind::None:
        due = true;
        break;
    }
    if (due) Resume(r);
  }
  --walking_;
  Compact();

  // Delayed calls: index-based, since a call may add more (they wait for a later frame).
  const size_t m = delayed_.size();
  for (size_t i = 0; i < m; ++i) {
    if (delayed_[i].dead || delayed_[i].set_frame >= frame || now < delayed_[i].due) continue;
    Component* owner = delayed_[i].owner_handle.Get();
    if (!owner || owner->destroyed()) {
      delayed_[i].dead = true;
      continue;
    }
    // Copied out because the call may add delayed calls and move the list's storage.
    std::function<void()> fn = delayed_[i].fn;
    const std::string name = delayed_[i].name;
    if (delayed_[i].repeat > 0) {
      // Counts from the old due time, so the rhythm does not drift. With due 1.0 and repeat 0.1, a
      // tick at 1.35 calls once and sets 1.1; later frames catch up one call each.
      delayed_[i].due += delayed_[i].repeat;
    } else {
      // Marked before the call, so inside it IsInvoking no longer counts this one and the callback
      // can set itself up again.
      delayed_[i].dead = true;
      --owner->invoke_count_;
    }
    if (fn)
      fn();
    else
      owner->CallMethod(name);
  }
  std::erase_if(delayed_, [](const Delayed& d) { return d.dead; });
}

void Scheduler::Clear() {
  ++walking_;
  for (size_t i = 0; i < active_.size(); ++i)
    if (detail::RoutineRecord* r = active_[i]) {
      // Lets Finish destroy the frame instead of only marking it, so Clear must not be called from
      // inside a routine.
      r->running = false;
      Finish(r);
    }
  --walking_;
  active_.clear();
  holes_ = 0;
  delayed_.clear();
}

}  // namespace wk
