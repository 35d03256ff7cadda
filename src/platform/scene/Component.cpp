#include "platform/scene/Component.h"

#include "platform/core/Log.h"
#include "platform/scene/World.h"

namespace wk {

ComponentHandle::ComponentHandle(const Component* c) {
  if (c) {
    index_ = c->slot_index_;
    generation_ = c->slot_generation_;
  }
}

Component::Component() {
  slot_index_ = detail::SlotTable<Component>::Get().Acquire(this, slot_generation_);
}

Component::~Component() {
  if (slot_index_) detail::SlotTable<Component>::Get().Release(slot_index_);
}

void AssertRegistered(const TypeInfo* info, const char* what) {
  if (!info) {
    Log::Error(std::string("Component type ") + what +
               " is not registered: add it to the type list before creating it");
    std::abort();
  }
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (destroyed_ || !entity_ || !entity_->ActiveInHierarchy()) return;
  World* w = World::TryCurrent();
  if (enabled && !live_) {
    if (!awoken_) {
      awoken_ = true;
      Awake();
      if (!enabled_ || !entity_->ActiveInHierarchy()) return;
    }
    live_ = true;
    if (w) w->ComponentWentLive(this);
    OnEnable();
  } else if (!enabled && live_) {
    live_ = false;
    if (w) w->ComponentWentDark(this);
    OnDisable();
  }
}

RoutineId Component::StartRoutine(std::string_view name, Routine routine) {
  return World::Current().scheduler().Start(this, name, std::move(routine));
}
void Component::StopRoutine(std::string_view name) {
  World::Current().scheduler().Stop(this, name);
}
void Component::StopRoutine(RoutineId id) {
  World::Current().scheduler().Stop(id);
}
void Component::StopAllRoutines() {
  World::Current().scheduler().StopAll(this);
}
bool Component::IsRoutineRunning(std::string_view name) const {
  return World::Current().scheduler().IsRunning(this, name);
}

void Component::Invoke(std::string_view method, float delay) {
  if (!type_ || !type_->FindMethod(method)) {
    Log::Error("Invoke: " + (type_ ? type_->name : std::string("component")) + " has no method \"" +
               std::string(method) + "\"");
    return;
  }
  World::Current().scheduler().Invoke(this, method, delay, 0, nullptr);
}

void Component::Invoke(std::string_view name, float delay, std::function<void()> fn) {
  World::Current().scheduler().Invoke(this, name, delay, 0, std::move(fn));
}

void Component::InvokeRepeating(std::string_view method, float delay, float repeat) {
  if (!type_ || !type_->FindMethod(method)) {
    Log::Error("InvokeRepeating: no method \"" + std::string(method) + "\"");
    return;
  }
  World::Current().scheduler().Invoke(this, method, delay, repeat > 0 ? repeat : 0.0001, nullptr);
}

void Component::CancelInvoke(std::string_view name) {
  World::Current().scheduler().CancelInvoke(this, name);
}
void Component::CancelInvoke() {
  World::Current().scheduler().CancelAllInvokes(this);
}
bool Component::IsInvoking(std::string_view name) const {
  return World::Current().scheduler().IsInvoking(this, name);
}

bool Component::CallMethod(std::string_view name, const MethodArg& arg) {
  if (!type_) return false;
  const MethodDesc* m = type_->FindMethod(name);
  if (!m) return false;
  m->call(*this, arg);
  return true;
}

}  // namespace wk
