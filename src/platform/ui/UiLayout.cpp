// The layout pass: rect transforms placed canvas by canvas, and the draw and hit lists rebuilt.
#include <algorithm>

#include "platform/ui/UiService.h"
#include "platform/ui/UiServiceImpl.h"

namespace wk {

using ui_detail::AsGraphic;
using ui_detail::Frame;
using ui_detail::Parts;
using ui_detail::PartsOf;
using ui_detail::RectOf;

namespace {

// Walks one canvas tree depth first, appending to the service's shared draw and hit lists. An
// element is placed and emitted before its children, so children come later in both lists.
struct LayoutPass {
  UiService::Impl& impl;
  Vec2 screen;
  Canvas* canvas = nullptr;
  bool world = false;

  void Push(DrawItem item, const Component* c) {
    // The draw index doubles as depth: it keeps rising across canvases, so later items lie above
    // earlier ones.
    item.z = int(impl.draw.size());
    item.canvas = canvas;
    item.world_space = world;
    item.component = c;
    impl.draw.push_back(item);
    // Kept parallel to the draw list, so Drawables can notice that a component behind an item has
    // gone.
    impl.draw_handles.emplace_back(c);
  }
  void AddHit(UiService::Impl::HitKind kind, const Component* c, const Rect& r) {
    // World-space canvases are drawn but add no hit areas.
    if (!world) impl.hits.push_back({kind, ComponentHandle(c), r});
  }

  // Lays out one entity below the canvas root; false when its subtree is to be skipped.
  void Visit(Entity& e, const Frame& parent) {
    // Skips the whole subtree, whose rects keep the results of an earlier pass.
    if (!e.ActiveInHierarchy() || e.destroyed()) return;
    Frame f = parent;
    const Parts parts = PartsOf(e);
    if (RectTransform* rt = parts.rect) {
      const Vec2 amin = rt->anchor_min * parent.size;
      const Vec2 amax = rt->anchor_max * parent.size;
      // The size is the anchor span plus size_delta. In a parent 200 wide, anchors 0 and 1 with a
      // delta of -20 give 180; with a centred pivot at 100 the left edge is at 10.
      const Vec2 size = (amax - amin) + rt->size_delta;
      // The anchored position places the pivot relative to the anchors' reference point.
      const Vec2 pivot_local = amin + (amax - amin) * rt->pivot + rt->anchored_position;
      const Vec2 pivot_screen = parent.origin + pivot_local * parent.scale;
      const Vec3 ls = e.transform().local_scale();
      // Local scales multiply down the tree, while f.size stays unscaled in canvas units.
      f.scale = parent.scale * Vec2(ls.x, ls.y);
      f.size = size;
      // Steps back from the pivot by the scaled size, so scaling leaves the pivot where it is on
      // the screen.
      f.origin = pivot_screen - rt->pivot * size * f.scale;
      Place(*rt, f);
    }
    // Must come before the children, because it rewrites the transforms of grid cells, slider
    // parts and the joystick knob.
    if (!VisitOwn(e, parts, f)) return;
    for (size_t i = 0; i < e.children().size(); ++i) Visit(*e.children()[i], f);
  }

  void Place(RectTransform& rt, const Frame& f) {
    rt.SetLayoutResult(RectOf(f), f.scale, f.size, canvas);
  }

  bool VisitOwn(Entity& e, const Parts& parts, const Frame& f) {
    using HK = UiService::Impl::HitKind;
    const Rect r = RectOf(f);
    Joystick* joy = parts.joystick;
    // A hidden joystick emits nothing, and its subtree is skipped with it.
    if (joy && !joy->visible) return false;
    Button* btn = parts.button;
    Slider* slider = parts.slider;

    if (slider) ArrangeSlider(*slider);
    if (joy && joy->knob) joy->knob->anchored_position = joy->KnobOffset();
    if (GridLayoutGroup* grid = parts.grid) grid->Arrange(f.size);

    bool has_graphic = false;
    for (size_t i = 0; i < e.components().size(); ++i) {
      Component* c = e.components()[i].get();
      Graphic* g = c->destroyed() ? nullptr : AsGraphic(c);
      if (!g || !g->IsActiveAndEnabled()) continue;
      has_graphic = true;
      DrawItem item;
      item.rect = r;
      item.scale = f.scale;
      item.color = g->color;
      if (btn) {
        const Color tint = btn->TintColor();
        // The tint multiplies the graphic's colour, and its alpha is also handed over separately.
        item.color *= tint;
        item.alpha = tint.a;
      }
      if (&g->type() == TypeRegistry::Of<Image>()) {
        auto* img = static_cast<Image*>(g);
        item.kind = DrawItem::Kind::Image;
        // The field is public and may have been written directly, so it is brought back into range
        // before drawing.
        img->set_fill_amount(img->fill_amount);
        item.fill = img->fill_amount;
      } else {
        item.kind = DrawItem::Kind::Text;
      }
      Push(item, g);
      if (g->raycast_target) AddHit(HK::Graphic, g, r);
    }
    if (btn) {
      // Added after the hit areas of the button's own graphics and before those of its children.
      AddHit(HK::Button, btn, r);
      // A button with no enabled graphic would otherwise be invisible, so it gets an item of its
      // own.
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
      // The knob offset is in canvas units and is scaled to pixels here.
      const Vec2 c = r.Center() + joy->KnobOffset() * f.scale;
      // The knob is a square of 40% of the shorter side: 40 pixels in a 200x100 rect.
      const float side = std::min(r.w, r.h) * 0.4f;
      item.knob = {c.x - side * 0.5f, c.y - side * 0.5f, side, side};
      Push(item, joy);
    }
    return true;
  }

  // Returns a square as thick as the bar, centred on the value. For a 200x20 bar at 0.25 its left
  // edge is at 50 - 10 = 40, or at 140 when reversed. At either end half of it hangs over the bar.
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

  // Moves only the anchors along the slider's axis and leaves the other axis as set. At 0.25 the
  // fill spans 0 to 0.25, or 0.75 to 1 when reversed.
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

}  // namespace

// Rebuilds both lists from nothing: collects the enabled outermost canvases, sorts them, then runs
// one LayoutPass for each in that order.
void UiService::Layout() {
  Impl& im = *impl_;
  im.draw.clear();
  im.draw_handles.clear();
  im.hits.clear();
  // Set before the walk, so an EnsureLayout call made during the pass does not start another one.
  im.laid_out = true;
  ++layout_count_;
  World* w = World::TryCurrent();
  size_t n = 0;
  for (const Ref<Canvas>& ref : im.canvases) {
    Canvas* c = ref.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    Entity& e = c->entity();
    // A canvas inside another one is laid out as part of the outer canvas' tree.
    bool nested = false;
    for (const Entity* p = e.parent(); p && !nested; p = p->parent()) nested = PartsOf(*p).canvas;
    if (nested) continue;
    // Entries of roots are reused between passes. Only the first n belong to this one, so the sort
    // and the loop below stop there.
    if (im.roots.size() <= n) im.roots.emplace_back();
    ui_detail::CanvasKey& key = im.roots[n++];
    key.canvas = c;
    key.sorting_order = c->sorting_order;
    key.scene_rank = (w && e.scene() == &w->persistent_scene()) ? 1 : 0;
    key.path.clear();
    // Climbing yields the canvas's own index first; reversing puts the root's first. A canvas that
    // is child 2 of root 5 gets the path 5, 2.
    for (const Entity* x = &e; x; x = x->parent()) key.path.push_back(x->sibling_index());
    std::reverse(key.path.begin(), key.path.end());
  }
  std::sort(im.roots.begin(), im.roots.begin() + std::ptrdiff_t(n));

  for (size_t k = 0; k < n; ++k) {
    Canvas& c = *im.roots[k].canvas;
    LayoutPass pass{im, screen_, &c, c.world_space()};
    Entity& e = c.entity();
    const Parts parts = PartsOf(e);
    RectTransform* rt = parts.rect;
    Frame f;
    if (!pass.world) {
      const float s = c.ScaleFactor(screen_);
      f.scale = {s, s};
      // The canvas covers the whole screen: 2560x1440 at scale 2 is 1280x720 units.
      f.size = screen_ / s;
    } else {
      const Vec2 size = rt ? rt->size_delta : c.reference_resolution;
      const Vec2 pivot = rt ? rt->pivot : Vec2(0.5f);
      f.size = size;
      // Puts the pivot at the local zero point: a 400x200 canvas with a centred pivot starts at
      // (-200, -100).
      f.origin = -pivot * size;
    }
    // The root takes the canvas frame as it is; its own anchors and position are not applied.
    if (rt) pass.Place(*rt, f);
    if (!pass.VisitOwn(e, parts, f)) continue;
    for (size_t i = 0; i < e.children().size(); ++i) pass.Visit(*e.children()[i], f);
  }
}

void UiService::EnsureLayout() {
  if (!impl_->laid_out) Layout();
}

// Lays out again if the pass is not current or any listed component has gone, since the items
// point straight at their components. The returned list is the live one, and the next Layout
// overwrites it.
const std::vector<DrawItem>& UiService::Drawables() {
  bool fresh = impl_->laid_out;
  for (size_t i = 0; fresh && i < impl_->draw_handles.size(); ++i)
    fresh = impl_->draw_handles[i].Get() != nullptr;
  if (!fresh) Layout();
  return impl_->draw;
}

// The callback must not cause a new layout, which would clear the list being walked.
void UiService::ForEachDrawable(
    const std::function<void(const Component&, const Rect&, float alpha)>& fn) {
  for (const DrawItem& item : Drawables()) fn(*item.component, item.rect, item.alpha);
}

// Reads the registered meshes directly, so no layout pass is needed.
void UiService::ForEachTextMesh(const std::function<void(const TextMesh&)>& fn) const {
  for (const Ref<TextMesh>& r : impl_->text_meshes)
    if (const TextMesh* t = r.Get(); t && t->IsActiveAndEnabled()) fn(*t);
}

}  // namespace wk
