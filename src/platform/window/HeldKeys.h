#pragma once
// The keys a window has pressed into the input layer, remembered so that every one of them can
// be let go at once when the window or the page loses the player's attention.
#include <algorithm>
#include <vector>

#include "platform/input/Input.h"

namespace wk {

class HeldKeys {
 public:
  void Set(Key k, bool down) {
    if (k == Key::None) return;
    Input::SetKeyState(k, down);
    auto it = std::find(keys_.begin(), keys_.end(), k);
    if (down && it == keys_.end()) keys_.push_back(k);
    if (!down && it != keys_.end()) keys_.erase(it);
  }
  void ReleaseAll() {
    for (Key k : keys_) Input::SetKeyState(k, false);
    keys_.clear();
  }

 private:
  std::vector<Key> keys_;
};

}  // namespace wk
