#pragma once
// Anything the player can eat, drink, fight or tame. The kind is asked afresh at every use: an
// animal is an Enemy while alive and Food once its carcass may be eaten.
#include "platform/scene/Component.h"
#include "player/InterractableType.h"

class IInterractable {
 public:
  virtual ~IInterractable() = default;
  virtual InterractableType interractale_type() const = 0;
  // The component that implements the interface, to reach its entity.
  virtual wk::Component* GetMB() = 0;
};

// A handle to an interactable that reads null once its component is gone. Lists that outlive a
// frame (the player's linked_ojects) hold these, never the raw interface pointer.
class InterractableRef {
 public:
  InterractableRef() = default;
  explicit InterractableRef(IInterractable* x) : mb_(x ? x->GetMB() : nullptr) {}
  IInterractable* Get() const { return dynamic_cast<IInterractable*>(mb_.Get()); }
  wk::Component* mb() const { return mb_.Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const InterractableRef& o) const { return mb_ == o.mb_; }
  bool Is(const IInterractable* x) const { return x && Get() == x; }

 private:
  wk::Ref<wk::Component> mb_;
};

// The first component of `e` that implements the interface, or null.
inline IInterractable* FindInterractable(const wk::Entity& e) {
  for (const auto& c : e.components())
    if (!c->destroyed())
      if (auto* x = dynamic_cast<IInterractable*>(c.get())) return x;
  return nullptr;
}
