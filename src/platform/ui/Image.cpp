/*
 * Registers the picture's fields on top of those of Graphic and keeps the fill amount in range
 * when it is set through the setter.
 */
#include "platform/ui/Image.h"

namespace wk {

void Image::Describe(TypeBuilder<Image>& t) {
  t.Inherit<Graphic>()
      .Field("sprite", &Image::sprite)
      .Field("image_type", &Image::image_type)
      .Field("fill_method", &Image::fill_method)
      .Field("fill_origin", &Image::fill_origin)
      .Field("fill_amount", &Image::fill_amount)
      .Field("preserve_aspect", &Image::preserve_aspect)
      .Field("shape", &Image::shape)
      .Method("SetFillAmount", &Image::SetFillAmount);
}

// Direct writes to the field bypass this clamp.
void Image::set_fill_amount(float v) {
  fill_amount = Clamp01(v);
}

}  // namespace wk
