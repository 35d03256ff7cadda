#pragma once
// Handles to entities and components: an index into a slot table plus a generation, so a handle can
// be asked whether its object still exists. Nothing but the scene owns entities and components;
// everything else holds handles (or raw pointers it must not keep across frames).
#include <cstdint>
#include <vector>

namespace wk {

class Entity;
class Component;

namespace detail {
// The slot tables behind handles; process-wide, reused slots bump their generation.
template <class T>
class SlotTable {
 public:
  struct Slot {
    T* ptr = nullptr;
    uint32_t generation = 1;
  };
  static SlotTable& Get() {
    static SlotTable table;
    return table;
  }
  uint32_t Acquire(T* ptr, uint32_t& generation) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = uint32_t(slots_.size());
      slots_.push_back({});
    }
    slots_[index].ptr = ptr;
    generation = slots_[index].generation;
    return index;
  }
  void Release(uint32_t index) {
    slots_[index].ptr = nullptr;
    ++slots_[index].generation;
    free_.push_back(index);
  }
  // How many objects hold a slot now.
  size_t in_use() const { return slots_.size() - 1 - free_.size(); }
  T* Resolve(uint32_t index, uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.generation == generation ? s.ptr : nullptr;
  }

 private:
  // Slot 0 is never handed out, so a zero handle is null.
  SlotTable() { slots_.push_back({}); }
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};
}  // namespace detail

class EntityRef {
 public:
  EntityRef() = default;
  EntityRef(std::nullptr_t) {}
  EntityRef(const Entity* e);
  Entity* Get() const {
    return index_ ? detail::SlotTable<Entity>::Get().Resolve(index_, generation_) : nullptr;
  }
  Entity* operator->() const { return Get(); }
  Entity& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // True when the handle was never set (as opposed to set to something now destroyed).
  bool IsUnset() const { return index_ == 0; }
  bool operator==(const EntityRef& o) const {
    return index_ == o.index_ && generation_ == o.generation_;
  }
  bool operator==(const Entity* e) const { return Get() == e; }
  uint32_t index() const { return index_; }
  uint32_t generation() const { return generation_; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

class ComponentHandle {
 public:
  ComponentHandle() = default;
  ComponentHandle(const Component* c);
  Component* Get() const {
    return index_ ? detail::SlotTable<Component>::Get().Resolve(index_, generation_) : nullptr;
  }
  bool operator==(const ComponentHandle& o) const {
    return index_ == o.index_ && generation_ == o.generation_;
  }
  bool IsUnset() const { return index_ == 0; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// A handle to a component of type T (or derived from it).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const T* c) : h_(c) {}
  T* Get() const { return static_cast<T*>(h_.Get()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return h_ == o.h_; }
  bool operator==(const T* c) const { return Get() == c; }
  bool IsUnset() const { return h_.IsUnset(); }
  const ComponentHandle& handle() const { return h_; }

 private:
  ComponentHandle h_;
};

}  // namespace wk
