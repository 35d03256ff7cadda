#pragma once
// A clickable element: scene-bound calls and code listeners, a shortcut key, state tints.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace wk {

// A call bound in the scene: `method` is "Method" (first component of the target that has it) or
// "Type.Method"; `arg` is converted to what the method takes ("" = no argument).
struct PersistentCall {
  EntityRef target;
  std::string method;
  std::string arg;

  static void Describe(RecordBuilder<PersistentCall>& r);
  // Calls it; false (and one logged error) when the target or the method is missing.
  bool Invoke() const;
};

class Button : public Component {
 public:
  bool interactable = true;
  Color normal_color{1, 1, 1, 1};
  Color pressed_color{0.8f, 0.8f, 0.8f, 1};
  Color disabled_color{0.5f, 0.5f, 0.5f, 0.5f};
  std::vector<PersistentCall> on_click;
  std::string shortcut;

  // Code listeners; they run after the scene-bound calls.
  Event<> onClick;
  // Drawing state: a pointer is held down on this button.
  bool pressed = false;

  static void Describe(TypeBuilder<Button>& t);
  void OnDisable() override;

  // A listener kept by the button itself: it may capture only what lives as long as the button
  // (values, handles). One that talks to a component belongs to that component instead.
  void AddListener(std::function<void()> fn) { onClick.Subscribe(listeners_, std::move(fn)); }
  template <class Owner>
  void AddListener(Owner* owner, std::function<void()> fn) {
    onClick.Subscribe(owner, std::move(fn));
  }
  // Removes every code-added listener, whoever owns it; the scene-bound calls stay.
  void RemoveAllListeners() {
    onClick.Clear();
    listeners_.Clear();
  }
  // Runs the scene-bound calls in order, then the code listeners; nothing when not interactable
  // or not active-and-enabled. Returns whether it ran.
  bool Click();
  void set_interactable(bool v) { interactable = v; }
  bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
  // The state tint the button applies to its graphic: disabled, pressed or normal.
  Color TintColor() const;
  // Click() for scene-bound calls and delayed invokes (the registered method "Click").
  void ClickFromScene() { Click(); }

 private:
  Connections listeners_;
};

}  // namespace wk
