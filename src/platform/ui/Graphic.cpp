/*
 * Registers the colour and pointer-target flag that texts and images share.
 */
#include "platform/ui/Graphic.h"

namespace wk {

void Graphic::Describe(TypeBuilder<Graphic>& t) {
  t.Field("color", &Graphic::color).Field("raycast_target", &Graphic::raycast_target);
}

}  // namespace wk
