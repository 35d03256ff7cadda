#include <algorithm>
#include <cctype>

#include "platform/core/Log.h"
#include "platform/core/Strings.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"

namespace wk {

namespace {

// Where a parent's children are laid out: screen = origin + local * scale, `size` in canvas units.
// A negative local scale flips the axis, so origin and scale are kept as they come.
struct Frame {
  Vec2 origin{0, 0};
  Vec2 size{0, 0};
  Vec2 scale{1, 1};
};

Rect RectOf(const Frame& f) {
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

template <class T>
T* Live(Entity& e) {
  T* c = e.GetComponent<T>();
  return c && c->IsActiveAndEnabled() ? c : nullptr;
}

}  // namespace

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

UiService::Impl::Target UiService::Impl::Resolve(Vec2 p) const {
  for (size_t i = hits.size(); i-- > 0;) {
    const Hit& h = hits[i];
    if (!h.rect.Contains(p)) continue;
    Component* c = h.c.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    Target t;
    t.hit = true;
    if (h.kind != HitKind::Graphic) {
      t.kind = h.kind;
      t.c = c;
      return t;
    }
    // Presses on a plain graphic go to the nearest button, slider or stick above it.
    for (Entity* e = &c->entity(); e; e = e->parent()) {
      if (Button* b = Live<Button>(*e)) return {HitKind::Button, b, true};
      if (Slider* s = Live<Slider>(*e)) return {HitKind::Slider, s, true};
      if (Joystick* j = Live<Joystick>(*e); j && j->visible) return {HitKind::Joystick, j, true};
      if (e->GetComponent<Canvas>()) break;
    }
    return t;
  }
  return {};
}

UiService::UiService() : impl_(std::make_unique<Impl>()) {}
UiService::~UiService() = default;

UiService* UiService::Get() {
  World* w = World::TryCurrent();
  return w ? w->GetService<UiService>() : nullptr;
}

void UiService::SetScreenSize(float w, float h) {
  if (!(w > 0) || !(h > 0)) {
    Log::Error("UiService: ignoring a screen size that is not positive");
    return;
  }
  screen_ = {w, h};
}

void UiService::AddCanvas(Canvas* c) {
  for (const auto& r : impl_->canvases)
    if (r.Get() == c) return;
  impl_->canvases.emplace_back(c);
}

void UiService::RemoveCanvas(Canvas* c) {
  std::erase_if(impl_->canvases, [c](const Ref<Canvas>& r) { return !r || r.Get() == c; });
}

void UiService::AddTextMesh(TextMesh* t) {
  for (const auto& r : impl_->text_meshes)
    if (r.Get() == t) return;
  impl_->text_meshes.emplace_back(t);
}

void UiService::RemoveTextMesh(TextMesh* t) {
  std::erase_if(impl_->text_meshes, [t](const Ref<TextMesh>& r) { return !r || r.Get() == t; });
}

void UiService::BeginFrame() {
  if (!impl_->laid_out) return;
  // A shortcut key clicks the topmost interactable button that shows it, once per key per frame.
  impl_->shortcut_keys_seen.clear();
  for (size_t i = impl_->hits.size(); i-- > 0;) {
    const Impl::Hit& h = impl_->hits[i];
    if (h.kind != Impl::HitKind::Button) continue;
    auto* b = static_cast<Button*>(h.c.Get());
    if (!b || b->shortcut.empty() || !b->IsInteractable()) continue;
    const Key k = Input::KeyFromName(b->shortcut);
    if (k == Key::None || !Input::GetKeyDown(k)) continue;
    if (std::find(impl_->shortcut_keys_seen.begin(), impl_->shortcut_keys_seen.end(), k) !=
        impl_->shortcut_keys_seen.end())
      continue;
    impl_->shortcut_keys_seen.push_back(k);
    b->Click();
  }
}

void UiService::EndFrame() {
  Layout();
}

void UiService::SceneUnloading(Scene&) {
  // The scene's components are about to go: drop every capture quietly, no game code runs here.
  for (const Impl::Capture& cap : impl_->captures) {
    Component* c = cap.c.Get();
    if (!c) continue;
    if (cap.kind == Impl::HitKind::Button) static_cast<Button*>(c)->pressed = false;
    if (cap.kind == Impl::HitKind::Joystick) static_cast<Joystick*>(c)->ResetStick();
  }
  impl_->captures.clear();
  impl_->draw.clear();
  impl_->draw_handles.clear();
  impl_->hits.clear();
  impl_->laid_out = false;
}

namespace {

struct LayoutPass {
  UiService::Impl& impl;
  Vec2 screen;
  Canvas* canvas = nullptr;
  bool world = false;

  void Push(DrawItem item, const Component* c) {
    item.z = int(impl.draw.size());
    item.canvas = canvas;
    item.world_space = world;
    item.component = c;
    impl.draw.push_back(item);
    impl.draw_handles.emplace_back(c);
  }
  void AddHit(UiService::Impl::HitKind kind, const Component* c, const Rect& r) {
    if (!world) impl.hits.push_back({kind, ComponentHandle(c), r});
  }

  // Lays out one entity below the canvas root; false when its subtree is to be skipped.
  void Visit(Entity& e, const Frame& parent) {
    if (!e.ActiveInHierarchy() || e.destroyed()) return;
    Frame f = parent;
    if (RectTransform* rt = e.GetComponent<RectTransform>()) {
      const Vec2 amin = rt->anchor_min * parent.size;
      const Vec2 amax = rt->anchor_max * parent.size;
      const Vec2 size = (amax - amin) + rt->size_delta;
      // The anchored position places the pivot relative to the anchors' reference point.
      const Vec2 pivot_local = amin + (amax - amin) * rt->pivot + rt->anchored_position;
      const Vec2 pivot_screen = parent.origin + pivot_local * parent.scale;
      const Vec3 ls = e.transform().local_scale();
      f.scale = parent.scale * Vec2(ls.x, ls.y);
      f.size = size;
      f.origin = pivot_screen - rt->pivot * size * f.scale;
      Place(*rt, f);
    }
    if (!VisitOwn(e, f)) return;
    for (size_t i = 0; i < e.children().size(); ++i) Visit(*e.children()[i], f);
  }

  void Place(RectTransform& rt, const Frame& f) {
    rt.SetLayoutResult(RectOf(f), f.scale, f.size, canvas);
  }

  bool VisitOwn(Entity& e, const Frame& f) {
    using HK = UiService::Impl::HitKind;
    const Rect r = RectOf(f);
    Joystick* joy = Live<Joystick>(e);
    if (joy && !joy->visible) return false;
    Button* btn = Live<Button>(e);
    Slider* slider = Live<Slider>(e);

    if (slider) ArrangeSlider(*slider);
    if (joy && joy->knob) joy->knob->anchored_position = joy->KnobOffset();
    if (GridLayoutGroup* grid = Live<GridLayoutGroup>(e)) grid->Arrange(f.size);

    bool has_graphic = false;
    for (size_t i = 0; i < e.components().size(); ++i) {
      Component* c = e.components()[i].get();
      auto* g = dynamic_cast<Graphic*>(c);
      if (!g || !g->IsActiveAndEnabled()) continue;
      has_graphic = true;
      DrawItem item;
      item.rect = r;
      item.scale = f.scale;
      item.color = g->color;
      if (btn) {
        const Color tint = btn->TintColor();
        item.color *= tint;
        item.alpha = tint.a;
      }
      if (auto* img = dynamic_cast<Image*>(g)) {
        item.kind = DrawItem::Kind::Image;
        img->set_fill_amount(img->fill_amount);
        item.fill = img->fill_amount;
      } else if (dynamic_cast<Text*>(g)) {
        item.kind = DrawItem::Kind::Text;
      }
      Push(item, g);
      if (g->raycast_target) AddHit(HK::Graphic, g, r);
    }
    if (btn) {
      AddHit(HK::Button, btn, r);
      if (!has_graphic) {
        DrawItem item;
        item.kind = DrawItem::Kind::Button;
        item.rect = r;
        item.scale = f.scale;
        item.color = btn->TintColor();
        item.alpha = item.color.a;
        Push(item, btn);
      }
    }
    if (slider) {
      AddHit(HK::Slider, slider, r);
      // A bare slider (no fill or handle parts) is drawn as a bar by the renderer.
      if (slider->fill_rect.IsUnset() && slider->handle_rect.IsUnset()) {
        DrawItem item;
        item.kind = DrawItem::Kind::Slider;
        item.rect = r;
        item.scale = f.scale;
        item.fill = slider->normalized_value();
        item.knob = HandleRect(*slider, r);
        Push(item, slider);
      }
    }
    if (joy) {
      AddHit(HK::Joystick, joy, r);
      DrawItem item;
      item.kind = DrawItem::Kind::Joystick;
      item.rect = r;
      item.scale = f.scale;
      const Vec2 c = r.Center() + joy->KnobOffset() * f.scale;
      const float side = std::min(r.w, r.h) * 0.4f;
      item.knob = {c.x - side * 0.5f, c.y - side * 0.5f, side, side};
      Push(item, joy);
    }
    return true;
  }

  static Rect HandleRect(const Slider& s, const Rect& r) {
    const float t = s.normalized_value();
    const bool vertical =
        s.direction == Slider::kBottomToTop || s.direction == Slider::kTopToBottom;
    const bool reversed =
        s.direction == Slider::kRightToLeft || s.direction == Slider::kTopToBottom;
    const float u = reversed ? 1 - t : t;
    if (vertical) {
      const float side = r.w;
      return {r.x, r.y + r.h * u - side * 0.5f, side, side};
    }
    const float side = r.h;
    return {r.x + r.w * u - side * 0.5f, r.y, side, side};
  }

  static void ArrangeSlider(Slider& s) {
    const float t = s.normalized_value();
    const bool vertical =
        s.direction == Slider::kBottomToTop || s.direction == Slider::kTopToBottom;
    const bool reversed =
        s.direction == Slider::kRightToLeft || s.direction == Slider::kTopToBottom;
    const int axis = vertical ? 1 : 0;
    if (RectTransform* fill = s.fill_rect.Get()) {
      fill->anchor_min[axis] = reversed ? 1 - t : 0;
      fill->anchor_max[axis] = reversed ? 1 : t;
    }
    if (RectTransform* handle = s.handle_rect.Get()) {
      handle->anchor_min[axis] = handle->anchor_max[axis] = reversed ? 1 - t : t;
    }
  }
};

// Draw order key of a root canvas: sorting order, then scene (the loaded scene, then the one that
// survives loads), then position in the hierarchy.
struct CanvasKey {
  Canvas* canvas;
  int sorting_order;
  int scene_rank;
  std::vector<int> path;
  bool operator<(const CanvasKey& o) const {
    if (sorting_order != o.sorting_order) return sorting_order < o.sorting_order;
    if (scene_rank != o.scene_rank) return scene_rank < o.scene_rank;
    return path < o.path;
  }
};

}  // namespace

void UiService::Layout() {
  Impl& im = *impl_;
  im.draw.clear();
  im.draw_handles.clear();
  im.hits.clear();
  im.laid_out = true;
  World* w = World::TryCurrent();
  std::vector<CanvasKey> roots;
  for (const Ref<Canvas>& ref : im.canvases) {
    Canvas* c = ref.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    Entity& e = c->entity();
    // A canvas inside another one is laid out as part of the outer canvas' tree.
    if (e.parent() && e.parent()->GetComponentInParent<Canvas>()) continue;
    CanvasKey key{c, c->sorting_order, 0, {}};
    for (const Entity* x = &e; x; x = x->parent()) key.path.push_back(x->sibling_index());
    std::reverse(key.path.begin(), key.path.end());
    if (w && e.scene() == &w->persistent_scene()) key.scene_rank = 1;
    roots.push_back(std::move(key));
  }
  std::sort(roots.begin(), roots.end());

  for (const CanvasKey& key : roots) {
    Canvas& c = *key.canvas;
    LayoutPass pass{im, screen_, &c, c.world_space()};
    Entity& e = c.entity();
    RectTransform* rt = e.GetComponent<RectTransform>();
    Frame f;
    if (!pass.world) {
      const float s = c.ScaleFactor(screen_);
      f.scale = {s, s};
      f.size = screen_ / s;
    } else {
      const Vec2 size = rt ? rt->size_delta : c.reference_resolution;
      const Vec2 pivot = rt ? rt->pivot : Vec2(0.5f);
      f.size = size;
      f.origin = -pivot * size;
    }
    if (rt) pass.Place(*rt, f);
    if (!pass.VisitOwn(e, f)) continue;
    for (size_t i = 0; i < e.children().size(); ++i) pass.Visit(*e.children()[i], f);
  }
}

const std::vector<DrawItem>& UiService::Drawables() {
  bool fresh = impl_->laid_out;
  for (size_t i = 0; fresh && i < impl_->draw_handles.size(); ++i)
    fresh = impl_->draw_handles[i].Get() != nullptr;
  if (!fresh) Layout();
  return impl_->draw;
}

void UiService::ForEachDrawable(
    const std::function<void(const Component&, const Rect&, float alpha)>& fn) {
  for (const DrawItem& item : Drawables()) fn(*item.component, item.rect, item.alpha);
}

void UiService::ForEachTextMesh(const std::function<void(const TextMesh&)>& fn) const {
  for (const Ref<TextMesh>& r : impl_->text_meshes)
    if (const TextMesh* t = r.Get(); t && t->IsActiveAndEnabled()) fn(*t);
}

namespace {

void SliderFromPointer(Slider& s, Vec2 p) {
  RectTransform* rt = s.GetComponent<RectTransform>();
  if (!rt) return;
  const Rect r = rt->ScreenRect();
  const bool vertical = s.direction == Slider::kBottomToTop || s.direction == Slider::kTopToBottom;
  const bool reversed = s.direction == Slider::kRightToLeft || s.direction == Slider::kTopToBottom;
  const float len = vertical ? r.h : r.w;
  if (len <= 0) return;
  float t = vertical ? (p.y - r.y) / len : (p.x - r.x) / len;
  t = std::clamp(t, 0.0f, 1.0f);
  s.set_normalized_value(reversed ? 1 - t : t);
}

}  // namespace

void UiService::PointerDown(Vec2 px, int pointer_id) {
  // A second press of a pointer already down means its release was lost: let go without clicking.
  if (impl_->FindCapture(pointer_id)) PointerCancel(pointer_id);
  Layout();
  const Vec2 p{px.x, screen_.y - px.y};
  const Impl::Target t = impl_->Resolve(p);
  if (!t.c) return;
  impl_->captures.push_back({pointer_id, t.kind, ComponentHandle(t.c)});
  switch (t.kind) {
    case Impl::HitKind::Button: {
      auto* b = static_cast<Button*>(t.c);
      if (b->IsInteractable()) b->pressed = true;
      break;
    }
    case Impl::HitKind::Slider: {
      auto* s = static_cast<Slider*>(t.c);
      if (!s->IsInteractable()) break;
      s->onPointerDown.Raise();
      if (s->IsActiveAndEnabled()) SliderFromPointer(*s, p);
      break;
    }
    case Impl::HitKind::Joystick:
      static_cast<Joystick*>(t.c)->BeginDrag(p, pointer_id);
      break;
    case Impl::HitKind::Graphic:
      break;
  }
}

void UiService::PointerMove(Vec2 px, int pointer_id) {
  Impl::Capture* cap = impl_->FindCapture(pointer_id);
  if (!cap) return;
  Component* c = cap->c.Get();
  if (!c) return;
  const Vec2 p{px.x, screen_.y - px.y};
  switch (cap->kind) {
    case Impl::HitKind::Button: {
      auto* b = static_cast<Button*>(c);
      b->pressed = b->IsInteractable() && impl_->Resolve(p).c == b;
      break;
    }
    case Impl::HitKind::Slider: {
      auto* s = static_cast<Slider*>(c);
      if (s->IsInteractable()) SliderFromPointer(*s, p);
      break;
    }
    case Impl::HitKind::Joystick:
      static_cast<Joystick*>(c)->Drag(p, pointer_id);
      break;
    case Impl::HitKind::Graphic:
      break;
  }
}

void UiService::PointerUp(Vec2 px, int pointer_id) {
  Impl::Capture* found = impl_->FindCapture(pointer_id);
  if (!found) return;
  const Impl::Capture cap = *found;
  // Forget the capture before any game code runs: a click may press, load or destroy anything.
  std::erase_if(impl_->captures,
                [&](const Impl::Capture& c) { return c.pointer_id == pointer_id; });
  Component* c = cap.c.Get();
  if (!c) return;
  Layout();
  const Vec2 p{px.x, screen_.y - px.y};
  switch (cap.kind) {
    case Impl::HitKind::Button: {
      auto* b = static_cast<Button*>(c);
      b->pressed = false;
      // A click needs the release over the same button that took the press.
      if (impl_->Resolve(p).c == b) b->Click();
      break;
    }
    case Impl::HitKind::Slider: {
      auto* s = static_cast<Slider*>(c);
      if (!s->IsInteractable()) break;
      SliderFromPointer(*s, p);
      s->onPointerUp.Raise();
      break;
    }
    case Impl::HitKind::Joystick:
      static_cast<Joystick*>(c)->EndDrag(pointer_id);
      break;
    case Impl::HitKind::Graphic:
      break;
  }
}

void UiService::PointerCancel(int pointer_id) {
  Impl::Capture* found = impl_->FindCapture(pointer_id);
  if (!found) return;
  const Impl::Capture cap = *found;
  std::erase_if(impl_->captures,
                [&](const Impl::Capture& c) { return c.pointer_id == pointer_id; });
  Component* c = cap.c.Get();
  if (!c) return;
  switch (cap.kind) {
    case Impl::HitKind::Button:
      static_cast<Button*>(c)->pressed = false;
      break;
    case Impl::HitKind::Slider: {
      auto* s = static_cast<Slider*>(c);
      if (!s->IsInteractable()) break;
      s->onPointerUp.Raise();
      break;
    }
    case Impl::HitKind::Joystick:
      static_cast<Joystick*>(c)->EndDrag(pointer_id);
      break;
    case Impl::HitKind::Graphic:
      break;
  }
}

void UiService::CancelPointers() {
  while (!impl_->captures.empty()) PointerCancel(impl_->captures.front().pointer_id);
}

bool UiService::PointerOverUi(Vec2 px) {
  if (!impl_->laid_out) Layout();
  return impl_->Resolve({px.x, screen_.y - px.y}).hit;
}

Button* UiService::FindButtonByShortcut(std::string_view key) {
  if (key.empty()) return nullptr;
  if (!impl_->laid_out) Layout();
  Button* fallback = nullptr;
  for (size_t i = impl_->hits.size(); i-- > 0;) {
    const Impl::Hit& h = impl_->hits[i];
    if (h.kind != Impl::HitKind::Button) continue;
    auto* b = static_cast<Button*>(h.c.Get());
    if (!b || !b->IsActiveAndEnabled() || !EqualsIgnoreCase(b->shortcut, key)) continue;
    if (b->IsInteractable()) return b;
    if (!fallback) fallback = b;
  }
  return fallback;
}

bool UiService::ClickButton(std::string_view entity_path_or_name) {
  World* w = World::TryCurrent();
  Entity* e = w ? w->Find(entity_path_or_name) : nullptr;
  if (!e) return false;
  Button* b = Live<Button>(*e);
  if (!b || !b->IsInteractable()) return false;
  b->pressed = true;
  b->pressed = false;
  return b->Click();
}

}  // namespace wk
