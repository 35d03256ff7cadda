/*
 * Gathers raw keys, gamepad axes and injected values into one shared state and answers the game's
 * queries from it. Feeding a key changes its raw state and latches the transition; BeginFrame then
 * turns the latches into the down, up and held flags that the key queries and the keyboard part of
 * GetAxis read, so a key fed after BeginFrame first shows at the next one. Gamepad and injected
 * values skip that step and count at once. While covered, the frame flags stay cleared and both
 * axes read 0, but feeding goes on.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "platform/core/Log.h"
#include "platform/core/Strings.h"

namespace wk {

namespace {

constexpr int kKeyCount = int(Key::Count);

struct KeyNameEntry {
  Key key;
  std::string_view name;
};

// Names as scene data and the desktop client write them; lookups ignore case.
constexpr KeyNameEntry kKeyNames[] = {
    {Key::Space, "Space"},         {Key::Return, "Return"},
    {Key::Return, "Enter"},        {Key::Escape, "Escape"},
    {Key::Escape, "Esc"},          {Key::Tab, "Tab"},
    {Key::Backspace, "Backspace"}, {Key::Up, "Up"},
    {Key::Down, "Down"},           {Key::Left, "Left"},
    {Key::Right, "Right"},         {Key::LeftShift, "LeftShift"},
    {Key::LeftShift, "Shift"},     {Key::LeftControl, "LeftControl"},
    {Key::LeftControl, "Ctrl"},
};

struct State {
  std::array<bool, kKeyCount> raw{};        // as fed, right now
  std::array<bool, kKeyCount> went_down{};  // since the last BeginFrame
  std::array<bool, kKeyCount> went_up{};
  std::array<bool, kKeyCount> held{};  // this frame
  std::array<bool, kKeyCount> down{};
  std::array<bool, kKeyCount> up{};
  bool any_down = false;  // this frame
  bool covered = false;
  Vec2 gamepad{0, 0};
  // The transparent comparator lets GetAxis and InjectAxis search with a string_view, without
  // building a string for each lookup.
  std::map<std::string, float, std::less<>> injected;
  std::set<std::string, std::less<>> warned;
};

State& S() {
  static State s;
  return s;
}

bool Valid(Key k) {
  return k != Key::None && int(k) > 0 && int(k) < kKeyCount;
}

// The insert succeeds only for a text not yet in the set, so a bad name asked for every frame logs
// once until Reset empties the set.
void WarnOnce(const std::string& what) {
  if (S().warned.insert(what).second) Log::Error(what);
}

float Clamp1(float v) {
  // Only NaN differs from itself. std::clamp would let it through, so it is turned into 0 here.
  if (!(v == v)) return 0;
  return std::clamp(v, -1.0f, 1.0f);
}

// Keeps the candidate of largest magnitude; ties keep the earlier one.
void Take(float& best, float v) {
  if (std::fabs(v) > std::fabs(best)) best = v;
}

}  // namespace

Key Input::KeyFromName(std::string_view name) {
  for (const KeyNameEntry& e : kKeyNames)
    if (EqualsIgnoreCase(e.name, name)) return e.key;
  if (name.size() == 1) {
    const char c = char(std::toupper(static_cast<unsigned char>(name[0])));
    // The offsets here and below need A to Z, Num0 to Num9 and F1 to F12 to stay unbroken runs in
    // Key.
    if (c >= 'A' && c <= 'Z') return Key(int(Key::A) + (c - 'A'));
    if (c >= '0' && c <= '9') return Key(int(Key::Num0) + (c - '0'));
  }
  if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return Key::None;
      n = n * 10 + (name[i] - '0');
    }
    // "f11" gives n = 11 and so F1 + 10; "F0" and "F13" fail the range and end as None.
    if (n >= 1 && n <= 12) return Key(int(Key::F1) + n - 1);
  }
  return Key::None;
}

std::string_view Input::KeyName(Key k) {
  // Built on the first call and kept until the program ends, so the returned views stay valid.
  static const std::array<std::string, kKeyCount> names = [] {
    std::array<std::string, kKeyCount> n;
    n[int(Key::None)] = "None";
    // The first entry for a key wins: Key::Return is named "Return", although "Enter" is also
    // accepted as input.
    for (const KeyNameEntry& e : kKeyNames)
      if (n[int(e.key)].empty()) n[int(e.key)] = std::string(e.name);
    for (int i = 0; i < 26; ++i) n[int(Key::A) + i] = std::string(1, char('A' + i));
    for (int i = 0; i < 10; ++i) n[int(Key::Num0) + i] = std::string(1, char('0' + i));
    for (int i = 0; i < 12; ++i) n[int(Key::F1) + i] = "F" + std::to_string(i + 1);
    return n;
  }();
  if (int(k) < 0 || int(k) >= kKeyCount) return "None";
  return names[int(k)];
}

bool Input::GetKeyDown(Key k) {
  return Valid(k) && S().down[int(k)];
}
bool Input::AnyKeyDown() {
  return S().any_down;
}
bool Input::GetKey(Key k) {
  return Valid(k) && S().held[int(k)];
}
bool Input::GetKeyUp(Key k) {
  return Valid(k) && S().up[int(k)];
}

void Input::SetKeyState(std::string_view name, bool down) {
  const Key k = KeyFromName(name);
  if (k == Key::None) {
    WarnOnce("Input: unknown key name \"" + std::string(name) + "\"");
    return;
  }
  SetKeyState(k, down);
}

void Input::SetKeyState(Key k, bool down) {
  if (!Valid(k)) return;
  State& s = S();
  const int i = int(k);
  // Only a change latches, so repeated downs for a held key make no new edge. A down and an up
  // between two frames set both latches and leave raw false.
  if (down && !s.raw[i]) s.went_down[i] = true;
  if (!down && s.raw[i]) s.went_up[i] = true;
  s.raw[i] = down;
}

void Input::SetGamepadAxes(float x, float y) {
  S().gamepad = {Clamp1(x), Clamp1(y)};
}

void Input::InjectAxis(std::string_view name, float value) {
  auto& m = S().injected;
  auto it = m.find(name);
  if (it == m.end()) it = m.emplace(std::string(name), 0.0f).first;
  it->second = Clamp1(value);
}

void Input::ClearInjected() {
  S().injected.clear();
}

void Input::BeginFrame() {
  State& s = S();
  s.any_down = false;
  for (int i = 0; i < kKeyCount; ++i) {
    s.any_down = s.any_down || s.went_down[i];
    s.down[i] = s.went_down[i];
    s.up[i] = s.went_up[i];
    // A tap that went down and up between two frames still reads as held for this one frame.
    s.held[i] = s.raw[i] || s.went_down[i];
    s.went_down[i] = s.went_up[i] = false;
  }
  // The latches were already emptied above, so a key pressed under the cover gives no late edge
  // once it is lifted.
  if (s.covered) {
    s.any_down = false;
    s.down = {};
    s.up = {};
    s.held = {};
  }
}

void Input::SetCovered(bool covered) {
  State& s = S();
  s.covered = covered;
  // Takes effect at once, in the middle of a frame too. Uncovering restores nothing by itself:
  // keys still down read as held from the next BeginFrame.
  if (covered) {
    s.any_down = false;
    s.down = {};
    s.up = {};
    s.held = {};
  }
}

bool Input::Covered() {
  return S().covered;
}

void Input::Reset() {
  State& s = S();
  s.raw = {};
  s.went_down = {};
  s.went_up = {};
  s.held = {};
  s.down = {};
  s.up = {};
  s.any_down = false;
  s.covered = false;
  s.gamepad = {0, 0};
  s.injected.clear();
  s.warned.clear();
}

float Input::GetAxis(std::string_view name) {
  const State& s = S();
  int axis;
  if (name == "Horizontal") {
    axis = 0;
  } else if (name == "Vertical") {
    axis = 1;
  } else {
    WarnOnce("Input: unknown axis \"" + std::string(name) + "\" reads 0");
    return 0;
  }
  // Tested after the name, so an unknown axis is reported even while covered.
  if (s.covered) return 0;
  float best = 0;
  if (const Joystick* j = Joystick::Active()) Take(best, j->Axes()[axis]);
  const auto held = [&](Key k) { return s.held[int(k)]; };
  // Opposite keys cancel out: D with A gives 1 - 1 = 0, while D with Right still gives 1.
  const float keys =
      axis == 0 ? float(held(Key::D) || held(Key::Right)) - float(held(Key::A) || held(Key::Left))
                : float(held(Key::W) || held(Key::Up)) - float(held(Key::S) || held(Key::Down));
  Take(best, keys);
  const float pad = s.gamepad[axis];
  // The dead zone only filters and does not rescale: 0.1 is dropped, 0.2 counts as 0.2.
  if (std::fabs(pad) >= kGamepadDeadZone) Take(best, pad);
  if (auto it = s.injected.find(name); it != s.injected.end()) Take(best, it->second);
  return Clamp1(best);
}

void InputService::BeginFrame() {
  Input::BeginFrame();
}

void InputService::SceneUnloading(Scene&) {
  // The new scene's stick starts centred; keys held across the load stay held.
  if (Joystick* j = Joystick::Active()) j->ResetStick();
}

}  // namespace wk
