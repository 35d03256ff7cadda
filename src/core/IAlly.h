#pragma once
// What the player needs of a tamable animal: whether it is tamed or has had its young, taming it,
// and the template of its young. The allies' behaviour component implements it; tests use small
// stand-ins. The player finds it among its interactables through `AsAlly`.
#include "platform/scene/Component.h"
#include "platform/scene/Reflect.h"

class IAlly {
 public:
  virtual ~IAlly() = default;
  // `ally`: tamed, following the player.
  virtual bool IsTamed() const = 0;
  // `child_flag`: on a parent, it has had its young; on a young animal, it is one.
  virtual bool ChildFlag() const = 0;
  virtual void SetChildFlag(bool v) = 0;
  virtual void AddToHerd() = 0;
  // What the player's MakeBaby instantiates for this ally's young.
  virtual const wk::TemplateRef& OffspringTemplate() const = 0;
  // The component behind the ally, for its entity.
  virtual wk::Component* AllyComponent() = 0;
};

// The ally behind a component, or null.
inline IAlly* AsAlly(wk::Component* c) {
  return dynamic_cast<IAlly*>(c);
}
