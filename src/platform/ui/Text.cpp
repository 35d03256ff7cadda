/*
 * Registers the text's fields and its SetText method by name, with Graphic as the base.
 */
#include "platform/ui/Text.h"

namespace wk {

void Text::Describe(TypeBuilder<Text>& t) {
  t.Inherit<Graphic>()
      .Field("text", &Text::text)
      .Field("font_size", &Text::font_size)
      .Field("alignment", &Text::alignment)
      .Field("bold", &Text::bold)
      .Method("SetText", &Text::SetText);
}

}  // namespace wk
