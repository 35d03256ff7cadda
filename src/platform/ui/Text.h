#pragma once
#include <string>

#include "platform/ui/Graphic.h"

namespace wk {

class Text : public Graphic {
 public:
  // 0..8: upper-left, upper-center, upper-right, middle-left, middle-center, middle-right,
  // lower-left, lower-center, lower-right.
  std::string text;
  int font_size = 24;
  int alignment = 0;
  bool bold = false;

  static void Describe(TypeBuilder<Text>& t);
  void SetText(std::string s) { text = std::move(s); }
};

}  // namespace wk
