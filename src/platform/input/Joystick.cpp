/*
 * Turns the drag of a single pointer into stick axes. BeginDrag claims a pointer, Drag follows
 * that pointer alone, and EndDrag, Hide and OnDisable bring the stick to rest through ResetStick.
 * Axes works from the stored offset, while Active searches the list that OnEnable and OnDisable
 * maintain.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/input/Input.h"
#include "platform/ui/Ui.h"

namespace wk {

namespace {
// Live sticks in the order they were switched on. Handles: a stick destroyed without its
// OnDisable (a torn-down world) just reads null.
std::vector<Ref<Joystick>>& Live() {
  static std::vector<Ref<Joystick>> list;
  return list;
}
}  // namespace

void Joystick::Describe(TypeBuilder<Joystick>& t) {
  t.Field("radius", &Joystick::radius)
      .Field("dead_zone", &Joystick::dead_zone)
      .Field("visible", &Joystick::visible)
      .Field("knob", &Joystick::knob)
      .Method("Show", &Joystick::Show)
      .Method("Hide", &Joystick::Hide);
}

void Joystick::OnEnable() {
  auto& list = Live();
  // Dropping its own entry first keeps one entry per stick and puts this one last; dead handles go
  // in the same pass.
  std::erase_if(list, [this](const Ref<Joystick>& r) { return !r || r.Get() == this; });
  list.emplace_back(this);
}

void Joystick::OnDisable() {
  ResetStick();
  std::erase_if(Live(), [this](const Ref<Joystick>& r) { return !r || r.Get() == this; });
}

Joystick* Joystick::Active() {
  for (const Ref<Joystick>& r : Live())
    if (Joystick* j = r.Get(); j && j->IsActiveAndEnabled()) return j;
  return nullptr;
}

void Joystick::Show() {
  visible = true;
}

void Joystick::Hide() {
  visible = false;
  ResetStick();
}

void Joystick::ResetStick() {
  // pointer_id_ can stay as it is, because it is compared only while dragging_ is set.
  offset_ = {0, 0};
  dragging_ = false;
}

Vec2 Joystick::KnobOffset() const {
  return visible ? offset_ : Vec2(0, 0);
}

Vec2 Joystick::Axes() const {
  if (!visible || !IsActiveAndEnabled() || radius <= 0) return {0, 0};
  Vec2 a = offset_ / radius;
  const float len = std::sqrt(a.x * a.x + a.y * a.y);
  // Needed when radius shrinks after the offset was stored: offset 60 with radius 40 gives 1.5,
  // cut to 1.
  if (len > 1) a /= len;
  if (len < dead_zone) return {0, 0};
  return a;
}

namespace {
// Pointer (screen pixels, Y up) to an offset from the stick's centre in canvas units, kept
// inside the radius.
Vec2 OffsetFor(const Joystick& j, Vec2 p) {
  const RectTransform* rt = j.GetComponent<RectTransform>();
  if (!rt) return {0, 0};
  const Vec2 scale = rt->ScreenScale();
  // A zero scale on either axis would make the division below fail to give a usable offset.
  if (scale.x == 0 || scale.y == 0) return {0, 0};
  Vec2 off = (p - rt->ScreenRect().Center()) / scale;
  const float len = std::sqrt(off.x * off.x + off.y * off.y);
  // With radius 80, an offset of (120, 160) has length 200 and is scaled by 0.4 to (48, 64),
  // keeping its direction.
  if (j.radius > 0 && len > j.radius) off *= j.radius / len;
  return off;
}
}  // namespace

bool Joystick::BeginDrag(Vec2 screen_px, int pointer_id) {
  if (!visible || !IsActiveAndEnabled() || dragging_) return false;
  dragging_ = true;
  pointer_id_ = pointer_id;
  offset_ = OffsetFor(*this, screen_px);
  return true;
}

void Joystick::Drag(Vec2 screen_px, int pointer_id) {
  if (!dragging_ || pointer_id != pointer_id_ || !visible) return;
  offset_ = OffsetFor(*this, screen_px);
}

void Joystick::EndDrag(int pointer_id) {
  if (dragging_ && pointer_id == pointer_id_) ResetStick();
}

}  // namespace wk
