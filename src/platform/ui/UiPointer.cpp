// Pointer presses, drags and releases: which element takes a press, and what it does with it.
#include <algorithm>

#include "platform/ui/UiService.h"
#include "platform/ui/UiServiceImpl.h"

namespace wk {

// Scans the hit list from its end, and the first live element under the point decides alone. The
// answer has three forms: no hit, a hit with null `c` that only blocks, or a hit with its handler.
UiService::Impl::Target UiService::Impl::Resolve(Vec2 p) const {
  for (size_t i = hits.size(); i-- > 0;) {
    const Hit& h = hits[i];
    if (!h.rect.Contains(p)) continue;
    Component* c = h.c.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    Target t;
    t.hit = true;
    // An element outside the cover ends the search as a plain block; going on would let the press
    // fall through to something earlier in the list.
    if (!Reachable(c)) return t;
    if (h.kind != HitKind::Graphic) {
      t.kind = h.kind;
      t.c = c;
      return t;
    }
    // Presses on a plain graphic go to the nearest button, slider or stick above it.
    for (Entity* e = &c->entity(); e; e = e->parent()) {
      // PartsOf gives live parts only, so a disabled button is passed over and the walk goes on to
      // the parents.
      const ui_detail::Parts parts = ui_detail::PartsOf(*e);
      if (parts.button) return {HitKind::Button, parts.button, true};
      if (parts.slider) return {HitKind::Slider, parts.slider, true};
      if (Joystick* j = parts.joystick; j && j->visible) return {HitKind::Joystick, j, true};
      // Tested after this entity's own parts, so a handler on the canvas entity still counts but
      // none above it does.
      if (parts.canvas) break;
    }
    return t;
  }
  return {};
}

bool UiService::Impl::Reachable(const Component* c) const {
  if (!covered) return true;
  const Entity* root = cover.Get();
  // The cover's entity is gone but the cover is not lifted yet: all UI stays blocked until
  // BeginFrame lifts it.
  if (!root) return false;
  for (const Entity* e = &c->entity(); e; e = e->parent())
    if (e == root) return true;
  return false;
}

namespace {

// Turns the pointer's place along the slider into 0..1. With x 100 and width 200, a pointer at 150
// gives 0.25, or 0.75 when the slider runs right to left; past either end it stays at 0 or 1.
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
  // Captured before any handler runs, so a handler that cancels pointers finds this one too. A
  // button that is not interactable is captured as well.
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
      // Sliding off the button clears `pressed` but keeps the capture, so sliding back sets it
      // again.
      b->pressed = b->IsInteractable() && impl_->Resolve(p).c == b;
      break;
    }
    case Impl::HitKind::Slider: {
      auto* s = static_cast<Slider*>(c);
      // No hit test here: a captured slider follows the pointer even outside its rect.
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
  // A copy, because the erase below leaves `found` dangling.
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
      // The release position is applied first, so pointer-up handlers run after the last change of
      // value.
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

// Takes the front entry afresh each round, because a slider's pointer-up handler may change the
// list; PointerCancel erases the entry before it raises anything.
void UiService::CancelPointers() {
  while (!impl_->captures.empty()) PointerCancel(impl_->captures.front().pointer_id);
}

bool UiService::PointerOverUi(Vec2 px) {
  EnsureLayout();
  // True for plain graphics and for UI blocked by a cover too, since both stop a press.
  return impl_->Resolve({px.x, screen_.y - px.y}).hit;
}

}  // namespace wk
