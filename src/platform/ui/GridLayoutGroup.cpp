/*
 * Turns a parent size into a grid and writes the result into the children's rect transforms.
 * Arrange collects the usable children, asks ColumnsFor how many fit in a row, then aligns the
 * whole block inside the padding. Nothing is cached, so each call works from the current fields
 * and children.
 */
#include "platform/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/RectTransform.h"

namespace wk {

void GridLayoutGroup::Describe(TypeBuilder<GridLayoutGroup>& t) {
  t.Field("cell_size", &GridLayoutGroup::cell_size)
      .Field("spacing", &GridLayoutGroup::spacing)
      .Field("padding", &GridLayoutGroup::padding)
      .Field("constraint_count", &GridLayoutGroup::constraint_count)
      .Field("child_alignment", &GridLayoutGroup::child_alignment);
}

// A positive constraint_count wins over the width. Otherwise, with width 320, cells of 100 and
// spacing 10, (320 + 10) / 110 gives 3 columns.
int GridLayoutGroup::ColumnsFor(float width, int child_count) const {
  if (constraint_count > 0) return constraint_count;
  const float step = cell_size.x + spacing.x;
  // A step of zero or less cannot divide the width, so all children share one row.
  if (step <= 0) return std::max(1, child_count);
  const float avail = width - padding.x - padding.y;
  // The last column needs no spacing after it; the epsilon keeps an exact fit from rounding down.
  const int cols = int(std::floor((avail + spacing.x + 1e-3f) / step));
  return std::max(1, cols);
}

void GridLayoutGroup::Arrange(Vec2 parent_size) const {
  std::vector<RectTransform*> cells;
  for (const auto& child : entity().children()) {
    if (!child->active_self() || child->destroyed()) continue;
    if (RectTransform* rt = child->GetComponent<RectTransform>()) cells.push_back(rt);
  }
  const int n = int(cells.size());
  if (n == 0) return;
  const int cols = ColumnsFor(parent_size.x, n);
  // Rounds up so a partly filled last row counts: 7 cells in 3 columns make 3 rows.
  const int rows = (n + cols - 1) / cols;
  const int used_cols = std::min(cols, n);
  const float block_w = used_cols * cell_size.x + (used_cols - 1) * spacing.x;
  const float block_h = rows * cell_size.y + (rows - 1) * spacing.y;
  const float avail_w = parent_size.x - padding.x - padding.y;
  const float avail_h = parent_size.y - padding.z - padding.w;
  const int align = std::clamp(child_alignment, 0, 8);
  // Alignment 5 gives ax = 1 and ay = 0.5, which is middle-right.
  const float ax = float(align % 3) * 0.5f;
  const float ay = float(align / 3) * 0.5f;
  const float x0 = padding.x + (avail_w - block_w) * ax;
  const float top0 = padding.z + (avail_h - block_h) * ay;  // measured down from the top edge
  for (int i = 0; i < n; ++i) {
    RectTransform& rt = *cells[i];
    const float x = x0 + float(i % cols) * (cell_size.x + spacing.x);
    const float top = top0 + float(i / cols) * (cell_size.y + spacing.y);
    rt.anchor_min = rt.anchor_max = Vec2(0, 1);
    rt.size_delta = cell_size;
    rt.anchored_position =
        Vec2(x + rt.pivot.x * cell_size.x, -(top + (1 - rt.pivot.y) * cell_size.y));
  }
}

}  // namespace wk
