#pragma once
// Resumes routines and runs delayed calls; owned by the world, driven by the frame loop.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/Routine.h"

namespace wk {

class Component;

namespace detail {
struct RoutineRecord {
  RoutineId id = 0;
  Component* owner = nullptr;
  ComponentHandle owner_handle;
  std::string name;
  RoutineHandle root;
  RoutineHandle leaf;
  WaitKind wait = WaitKind::None;
  double wake = 0;
  int64_t suspended_frame = 0;
  bool (*pred)(void*) = nullptr;
  void* pred_ctx = nullptr;
  bool running = false;
  bool stop_requested = false;
  int slot = -1;
};
}  // namespace detail

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();

  RoutineId Start(Component* owner, std::string_view name, Routine routine);
  void Stop(Component* owner, std::string_view name);
  void Stop(RoutineId id);
  void StopAll(Component* owner);
  bool IsRunning(const Component* owner, std::string_view name) const;
  int Count() const;

  // `method`: calls the owner's registered method of that name. `fn`: calls that.
  void Invoke(Component* owner, std::string_view name, double delay, double repeat,
              std::function<void()> fn);
  void CancelInvoke(Component* owner, std::string_view name);
  void CancelAllInvokes(Component* owner);
  bool IsInvoking(const Component* owner, std::string_view name) const;

  // Resumes what is due this frame, then runs the due delayed calls.
  void Tick();
  // Ends everything (world teardown).
  void Clear();

 private:
  void Resume(detail::RoutineRecord* r);
  void Finish(detail::RoutineRecord* r);
  detail::RoutineRecord* Allocate();
  void Compact();

  std::vector<detail::RoutineRecord*> active_;
  std::vector<std::unique_ptr<detail::RoutineRecord>> storage_;
  std::vector<detail::RoutineRecord*> free_;
  int holes_ = 0;
  // Walks of `active_` by index now on the stack (Tick, stops). Ending a routine runs the
  // destructors of its locals, which may start another routine; compacting under a walk would
  // shift the rest of the list past it.
  int walking_ = 0;
  RoutineId next_id_ = 0;

  struct Delayed {
    Component* owner;
    ComponentHandle owner_handle;
    std::string name;
    double due;
    double repeat;  // 0: once
    int64_t set_frame;
    std::function<void()> fn;
    bool dead = false;
  };
  std::vector<Delayed> delayed_;
  bool ticking_delayed_ = false;
};

}  // namespace wk
