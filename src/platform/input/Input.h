#pragma once
// Player input as the game reads it: the named axes "Horizontal" and "Vertical" (virtual joystick,
// keyboard, gamepad stick, injected values) and key edges per frame. The desktop client and tests
// feed raw state in; Input::BeginFrame (run by InputService at the start of every frame) turns the
// changes since the last frame into down / up edges, so a key tapped between two frames still reads
// as down for exactly one frame.
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

namespace wk {

class RectTransform;

enum class Key {
  None,
  Space,
  Return,
  Escape,
  Tab,
  Backspace,
  Up,
  Down,
  Left,
  Right,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  LeftShift,
  LeftControl,
  Count
};

class Input {
 public:
  static constexpr float kGamepadDeadZone = 0.15f;

  // "Horizontal" / "Vertical" in [-1, 1]: the largest in magnitude of the virtual joystick, the
  // keyboard (WASD / arrows), the gamepad left stick and the injected value. Other names read 0.
  static float GetAxis(std::string_view name);

  static bool GetKeyDown(Key k);
  // Whether any key went down this frame.
  static bool AnyKeyDown();
  static bool GetKey(Key k);
  static bool GetKeyUp(Key k);
  static bool GetKeyDown(std::string_view name) { return GetKeyDown(KeyFromName(name)); }
  static bool GetKey(std::string_view name) { return GetKey(KeyFromName(name)); }
  static bool GetKeyUp(std::string_view name) { return GetKeyUp(KeyFromName(name)); }

  // "Space", "J", "Escape", "F11", "Up"...; Key::None for unknown names (case-insensitive).
  static Key KeyFromName(std::string_view name);
  static std::string_view KeyName(Key k);

  // Feeding.
  static void SetKeyState(std::string_view name, bool down);
  static void SetKeyState(Key k, bool down);
  static void SetGamepadAxes(float x, float y);
  static void InjectAxis(std::string_view name, float value);
  static void ClearInjected();
  static void BeginFrame();
  // While something covers the whole game (an advertisement), the game reads no key and no axis:
  // keys read as up, with no edges, and both axes read 0. The keys' raw state is still followed,
  // so a key held through the cover reads as held again afterwards. Set by UiService::SetCover.
  static void SetCovered(bool covered);
  static bool Covered();
  // Everything back to rest: no key held, no edges, sticks centred, nothing injected.
  static void Reset();
};

// The virtual on-screen stick. Dragging from inside its rect moves the knob; the axes are the
// knob's offset over the radius, clamped to the unit disc and 0 inside the dead zone. Hidden, it
// is not drawn, reads 0 and ignores the pointer.
class Joystick : public Component {
 public:
  float radius = 80;  // canvas units
  float dead_zone = 0.1f;
  bool visible = true;
  // Optional knob graphic: the layout pass moves it with the drag.
  Ref<RectTransform> knob;

  static void Describe(TypeBuilder<Joystick>& t);
  void OnEnable() override;
  void OnDisable() override;

  void Show();
  void Hide();
  // The first active-and-enabled joystick, shown or hidden (null when none), so a stick that
  // was hidden can be found again to show it.
  static Joystick* Active();

  Vec2 Axes() const;
  float Horizontal() const { return Axes().x; }
  float Vertical() const { return Axes().y; }
  bool dragging() const { return dragging_; }
  // Knob offset from the centre in canvas units (for drawing).
  Vec2 KnobOffset() const;

  // Pointer events from the UI service, in screen pixels with Y up.
  bool BeginDrag(Vec2 screen_px, int pointer_id);
  void Drag(Vec2 screen_px, int pointer_id);
  void EndDrag(int pointer_id);
  // Releases the stick at once (the axes go back to 0).
  void ResetStick();

 private:
  Vec2 offset_{0, 0};  // canvas units, clamped to the radius
  bool dragging_ = false;
  int pointer_id_ = 0;
};

class InputService : public Service {
 public:
  // A new world starts with no key held and nothing injected.
  InputService() { Input::Reset(); }
  void BeginFrame() override;
  void SceneUnloading(Scene&) override;
};

}  // namespace wk
