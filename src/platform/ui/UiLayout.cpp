// The layout pass: rect transforms placed canvas by canvas, and the draw and hit lists rebuilt.
#include <algorithm>

#include "platform/ui/UiService.h"
#include "platform/ui/UiServiceImpl.h"

namespace wk {

using ui_detail::Frame;
using ui_detail::Live;
using ui_detail::RectOf;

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

}  // namespace wk
