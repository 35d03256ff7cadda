#pragma once
// Places its children's rect transforms in a grid of cells.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace wk {

class GridLayoutGroup : public Component {
 public:
  Vec2 cell_size{100, 100};
  Vec2 spacing{0, 0};
  Vec4 padding{0, 0, 0, 0};  // left, right, top, bottom
  int constraint_count = 0;  // 0: as many columns as fit; n: n columns
  int child_alignment = 0;   // as Text::alignment: where the block of cells sits

  static void Describe(TypeBuilder<GridLayoutGroup>& t);
  // Sets the children's rect transforms; `parent_size` is this element's size in canvas units.
  void Arrange(Vec2 parent_size) const;
  int ColumnsFor(float width, int child_count) const;
};

}  // namespace wk
