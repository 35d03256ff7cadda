#pragma once
// A filled or plain picture: sprite, fill method and amount, shape.
#include "platform/ui/Graphic.h"

namespace wk {

class Image : public Graphic {
 public:
  static constexpr int kSimple = 0;
  static constexpr int kFilled = 3;
  static constexpr int kFillHorizontal = 0;
  static constexpr int kFillVertical = 1;
  static constexpr int kFillRadial360 = 4;
  static constexpr int kShapeRect = 0;
  static constexpr int kShapeRoundedRect = 1;
  static constexpr int kShapeCircle = 2;

  AssetRef sprite;
  int image_type = kSimple;
  int fill_method = kFillHorizontal;
  int fill_origin = 0;
  float fill_amount = 1;  // clamped to 0..1 by set_fill_amount and by every layout pass
  bool preserve_aspect = false;
  int shape = kShapeRect;

  static void Describe(TypeBuilder<Image>& t);
  void set_fill_amount(float v);
  void SetFillAmount(float v) { set_fill_amount(v); }
};

}  // namespace wk
