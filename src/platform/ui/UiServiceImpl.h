#pragma once
// Inside the UI service only: its state, shared by the layout pass and the pointer handling.
#include <functional>
#include <string>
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

// The UI parts of one entity, found in one walk over its components by their registered type
// (a pointer compare): the layout runs over every UI entity and a dynamic_cast per component
// and part was its largest cost. Each is the entity's first such component, and only when it is
// active and enabled, as GetComponent followed by IsActiveAndEnabled would give.
struct Parts {
  RectTransform* rect = nullptr;  // live or not: rect transforms are placed either way
  Button* button = nullptr;
  Slider* slider = nullptr;
  Joystick* joystick = nullptr;
  GridLayoutGroup* grid = nullptr;
  bool canvas = false;  // has a Canvas, live or not
};

inline Parts PartsOf(const Entity& e) {
  static const TypeInfo* const kRect = TypeRegistry::Of<RectTransform>();
  static const TypeInfo* const kButton = TypeRegistry::Of<Button>();
  static const TypeInfo* const kSlider = TypeRegistry::Of<Slider>();
  static const TypeInfo* const kJoystick = TypeRegistry::Of<Joystick>();
  static const TypeInfo* const kGrid = TypeRegistry::Of<GridLayoutGroup>();
  static const TypeInfo* const kCanvas = TypeRegistry::Of<Canvas>();
  Parts p;
  bool seen_button = false, seen_slider = false, seen_joystick = false, seen_grid = false;
  auto take = [](Component* c, bool& seen, auto*& slot) {
    if (seen) return;
    seen = true;
    if (c->IsActiveAndEnabled()) slot = static_cast<std::remove_reference_t<decltype(slot)>>(c);
  };
  for (const auto& up : e.components()) {
    Component* c = up.get();
    if (c->destroyed()) continue;
    const TypeInfo* t = &c->type();
    if (t == kRect) {
      if (!p.rect) p.rect = static_cast<RectTransform*>(c);
    } else if (t == kButton) {
      take(c, seen_button, p.button);
    } else if (t == kSlider) {
      take(c, seen_slider, p.slider);
    } else if (t == kJoystick) {
      take(c, seen_joystick, p.joystick);
    } else if (t == kGrid) {
      take(c, seen_grid, p.grid);
    } else if (t == kCanvas) {
      p.canvas = true;
    }
  }
  return p;
}

// A graphic (an Image or a Text) by its registered type, else null.
inline Graphic* AsGraphic(Component* c) {
  static const TypeInfo* const kImage = TypeRegistry::Of<Image>();
  static const TypeInfo* const kText = TypeRegistry::Of<Text>();
  const TypeInfo* t = &c->type();
  return t == kImage || t == kText ? static_cast<Graphic*>(c) : nullptr;
}

// Draw order key of a root canvas: sorting order, then scene (the loaded scene, then the one that
// survives loads), then position in the hierarchy.
struct CanvasKey {
  Canvas* canvas = nullptr;
  int sorting_order = 0;
  int scene_rank = 0;
  std::vector<int> path;  // sibling indices from the root; kept between passes with its capacity
  bool operator<(const CanvasKey& o) const {
    if (sorting_order != o.sorting_order) return sorting_order < o.sorting_order;
    if (scene_rank != o.scene_rank) return scene_rank < o.scene_rank;
    return path < o.path;
  }
};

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
  struct Queued {
    enum class Kind { Down, Move, Up, CancelAll, Click };
    Kind kind = Kind::Down;
    Vec2 px{0, 0};
    int pointer_id = 0;
    std::string path;
    std::function<void(bool)> done;
  };
  std::vector<Queued> queue, dispatching;   // swapped each frame; capacities kept
  std::vector<ui_detail::CanvasKey> roots;  // reused by every pass: a layout allocates nothing
  bool laid_out = false;  // the lists and rects show the current frame (false again at its end)
  EntityRef cover;        // see UiService::SetCover
  bool covered = false;   // a cover was set (its entity may have gone since)

  // Whether UI of `c` may take input: always without a cover, else only inside it.
  bool Reachable(const Component* c) const;

  Target Resolve(Vec2 p) const;
  Capture* FindCapture(int id) {
    for (Capture& c : captures)
      if (c.pointer_id == id) return &c;
    return nullptr;
  }
};

}  // namespace wk
