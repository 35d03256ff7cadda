#pragma once
// A text placed in the world (not on a canvas), drawn facing the camera.
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace wk {

class TextMesh : public Component {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  float character_size = 0.1f;
  int font_size = 32;
  int anchor = 4;
  int sorting_order = 0;

  static void Describe(TypeBuilder<TextMesh>& t);
  void OnEnable() override;
  void OnDisable() override;
  void SetText(std::string s) { text = std::move(s); }
};

}  // namespace wk
