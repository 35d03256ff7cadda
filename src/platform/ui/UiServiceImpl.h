#pragma once
// Inside the UI service only: its state, shared by the layout pass and the pointer handling.
#include <vector>

#include "platform/input/Input.h"
#include "platform/ui/Ui.h"

namespace wk {

namespace ui_detail {

// Where a parent's children are laid out: screen = origin + local * scale, `size` in canvas units.
// A negative local scale flips the axis, so origin and scale are kept as they come.
struct Frame {
  Vec2 origin{0, 0};
  Vec2 size{0, 0};
  Vec2 scale{1, 1};
};

inline Rect RectOf(const Frame& f) {
  Rect r{f.origin.x, f.origin.y, f.size.x * f.scale.x, f.size.y * f.scale.y};
  if (r.w < 0) {
    r.x += r.w;
    r.w = -r.w;
  }
  if (r.h < 0) {
    r.y += r.h;
    r.h = -r.h;
  }
  return r;
}

// The entity's component of type T when it is active and enabled.
template <class T>
T* Live(Entity& e) {
  T* c = e.GetComponent<T>();
  return c && c->IsActiveAndEnabled() ? c : nullptr;
}

}  // namespace ui_detail

struct UiService::Impl {
  enum class HitKind { Graphic, Button, Slider, Joystick };
  struct Hit {
    HitKind kind;
    ComponentHandle c;
    Rect rect;
  };
  // Who handles a press: the element itself, or for a plain graphic the nearest handler above it.
  struct Target {
    HitKind kind = HitKind::Graphic;
    Component* c = nullptr;  // null: the press hit UI that does nothing with it (it still blocks)
    bool hit = false;
  };
  struct Capture {
    int pointer_id;
    HitKind kind;
    ComponentHandle c;
  };

  std::vector<Ref<Canvas>> canvases;
  std::vector<Ref<TextMesh>> text_meshes;
  std::vector<DrawItem> draw;
  std::vector<ComponentHandle> draw_handles;
  std::vector<Hit> hits;
  std::vector<Capture> captures;
  std::vector<Key> shortcut_keys_seen;
  bool laid_out = false;

  Target Resolve(Vec2 p) const;
  Capture* FindCapture(int id) {
    for (Capture& c : captures)
      if (c.pointer_id == id) return &c;
    return nullptr;
  }
};

}  // namespace wk
