/*
 * Turns a click into calls on scene entities, found by method name, then raises the code event.
 * Click hands each bound call to Invoke, which resolves the target and tries its components in
 * order. The test that gates Click also picks the disabled tint.
 */
#include "platform/ui/Button.h"

#include <string_view>

#include "platform/core/Log.h"

namespace wk {

namespace {

bool TypeNamed(const TypeInfo* t, std::string_view name) {
  // Climbs the base chain, so a call bound to a base type's name also matches components of
  // derived types.
  for (; t; t = t->base)
    if (t->name == name) return true;
  return false;
}

}  // namespace

void PersistentCall::Describe(RecordBuilder<PersistentCall>& r) {
  r.Field("target", &PersistentCall::target)
      .Field("method", &PersistentCall::method)
      .Field("arg", &PersistentCall::arg);
}

bool PersistentCall::Invoke() const {
  Entity* e = target.Get();
  if (!e) {
    Log::Error("Button call \"" + method + "\": its target entity is missing");
    return false;
  }
  std::string_view type_name;
  std::string_view name = method;
  // Splits at the last dot: "A.B.Run" gives type "A.B" and method "Run"; without a dot the type
  // stays empty and no component is filtered out.
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    type_name = name.substr(0, dot);
    name = name.substr(dot + 1);
  }
  const MethodArg a = arg.empty() ? MethodArg{} : MethodArg{arg};
  // Index loop: the call may add components to the entity.
  for (size_t i = 0; i < e->components().size(); ++i) {
    Component* c = e->components()[i].get();
    if (c->destroyed()) continue;
    if (!type_name.empty() && !TypeNamed(&c->type(), type_name)) continue;
    if (c->CallMethod(name, a)) return true;
  }
  Log::Error("Button call \"" + method + "\": no component of \"" + e->Path() +
             "\" has that method");
  return false;
}

void Button::Describe(TypeBuilder<Button>& t) {
  t.Field("interactable", &Button::interactable)
      .Field("normal_color", &Button::normal_color)
      .Field("pressed_color", &Button::pressed_color)
      .Field("disabled_color", &Button::disabled_color)
      .Field("on_click", &Button::on_click)
      .Field("shortcut", &Button::shortcut)
      .Method("Click", &Button::ClickFromScene);
}

void Button::OnDisable() {
  // Otherwise a button disabled mid-press would still show pressed_color when enabled again.
  pressed = false;
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  // Copied: a call may rewire this very button (a menu rebuilding its pages).
  const std::vector<PersistentCall> calls = on_click;
  // The result is ignored, so a failed call stops neither the later calls nor the event.
  for (const PersistentCall& call : calls) call.Invoke();
  onClick.Raise();
  return true;
}

Color Button::TintColor() const {
  if (!IsInteractable()) return disabled_color;
  if (pressed) return pressed_color;
  return normal_color;
}

}  // namespace wk
