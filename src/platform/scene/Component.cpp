/*
 * Brings a component's hooks in line with its entity and its enabled flag, and passes its routines
 * and delayed calls to the current world's scheduler. Changes of state meet in SyncLifecycle,
 * which reads the awoken, live and destroyed flags to decide whether Wake, GoLive or GoDark is
 * owed. Calls by name look the method up through type_, which is set only after construction.
 */
#include "platform/scene/Component.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"

namespace wk {

ComponentHandle::ComponentHandle(const Component* c) {
  if (c) {
    index_ = c->slot_index_;
    generation_ = c->slot_generation_;
  }
}

// Runs before entity_ and type_ are set, so a derived constructor must not use entity(),
// transform() or type().
Component::Component() {
  slot_index_ = detail::SlotTable<Component>::Get().Acquire(this, slot_generation_);
}

Component::~Component() {
  if (slot_index_) detail::SlotTable<Component>::Get().Release(slot_index_);
}

void AssertRegistered(const TypeInfo* info, const char* what) {
  WK_ASSERT(info, std::string("component type ") + what +
                      " is not registered: add it to the type list before creating it");
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  SyncLifecycle(World::TryCurrent());
}

void Component::Wake() {
  // Set before the hook, so a SyncLifecycle reached from inside Awake does not call it again.
  awoken_ = true;
  Awake();
}

void Component::GoLive(World* world) {
  // Also set first: if OnEnable switches the component off, the nested SyncLifecycle sees it live
  // and runs GoDark.
  live_ = true;
  if (world) world->ComponentWentLive(this);
  OnEnable();
}

void Component::GoDark(World* world) {
  live_ = false;
  if (world) world->ComponentWentDark(this);
  OnDisable();
}

void Component::SyncLifecycle(World* world) {
  if (destroyed_ || !entity_) return;
  // Awake may switch this entity (or this component) off again; the path that does so has run
  // the hooks it owes, and the test below sees the state it left.
  if (!awoken_ && entity_->ActiveInHierarchy()) Wake();
  // A disabled component on an active entity still gets Awake, but no OnEnable until it is
  // enabled.
  const bool should_live = !destroyed_ && enabled_ && entity_->ActiveInHierarchy();
  if (should_live && !live_)
    GoLive(world);
  else if (!should_live && live_)
    GoDark(world);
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
  // Zero is what the single-shot Invoke passes, so a repeat of 0 or less becomes 0.0001 and stays
  // a repeating call.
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

// The result says that a method was found and called, whether or not the component is enabled.
bool Component::CallMethod(std::string_view name, const MethodArg& arg) {
  if (!type_) return false;
  const MethodDesc* m = type_->FindMethod(name);
  if (!m) return false;
  m->call(*this, arg);
  return true;
}

}  // namespace wk
