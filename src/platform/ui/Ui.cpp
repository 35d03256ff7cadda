/*
 * Holds the behaviour behind the UI components: field registration by name, canvas scaling, button
 * clicks, slider values and grid placement. Canvases and world texts join the UI service's lists
 * when enabled and leave them when disabled. The layout pass then reads canvas scales, button
 * tints and slider positions, has grids place their children, and stores each outcome through
 * SetLayoutResult. A click runs the button's persistent calls, which find a component method by
 * name, and then raises its event.
 */
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace wk {

namespace {

// The NaN test comes first because std::clamp would hand a NaN back unchanged.
float Clamp01Safe(float v) {
  if (!(v == v)) return 0;  // NaN
  return std::clamp(v, 0.0f, 1.0f);
}

// Climbs the base chain, so a type also answers to the name of any of its bases. A null type
// matches nothing.
bool TypeNamed(const TypeInfo* t, std::string_view name) {
  for (; t; t = t->base)
    if (t->name == name) return true;
  return false;
}

}  // namespace

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
  t.Field("anchor_min", &RectTransform::anchor_min)
      .Field("anchor_max", &RectTransform::anchor_max)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchored_position", &RectTransform::anchored_position)
      .Field("size_delta", &RectTransform::size_delta);
}

// Resolves the stored reference and does not trigger a layout itself.
Canvas* RectTransform::canvas() const {
  return canvas_.Get();
}

// Plain storage with no layout check, so the pass can call it while it is still running.
void RectTransform::SetLayoutResult(const Rect& screen_rect, Vec2 screen_scale, Vec2 size,
                                    Canvas* canvas) {
  screen_rect_ = screen_rect;
  screen_scale_ = screen_scale;
  local_size_ = size;
  canvas_ = canvas;
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
  t.Field("render_mode", &Canvas::render_mode)
      .Field("reference_resolution", &Canvas::reference_resolution)
      .Field("match_width_or_height", &Canvas::match_width_or_height)
      .Field("sorting_order", &Canvas::sorting_order);
}

// Joins the list that UiService::Layout walks to find root canvases.
void Canvas::OnEnable() {
  if (UiService* ui = UiService::Get()) ui->AddCanvas(this);
}

void Canvas::OnDisable() {
  if (UiService* ui = UiService::Get()) ui->RemoveCanvas(this);
}

// Takes the log of each screen-to-reference ratio, blends the two and raises 2 to the result. For
// a 1280x720 reference on a 2560x720 screen the logs are 1 and 0: match 0 gives scale 2, match 1
// gives 1 and match 0.5 about 1.41.
float Canvas::ScaleFactor(Vec2 screen) const {
  if (world_space()) return 1;
  // A zero or negative size has no usable logarithm. Layout divides the screen size by this scale,
  // so the fallback has to be a usable number.
  if (reference_resolution.x <= 0 || reference_resolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
    return 1;
  // Blending the two ratios in log space keeps a 2x-wide, 0.5x-high screen at scale 1 with
  // match 0.5, where a plain average would make it 1.25.
  const float lw = std::log2(screen.x / reference_resolution.x);
  const float lh = std::log2(screen.y / reference_resolution.y);
  const float m = Clamp01Safe(match_width_or_height);
  return std::exp2(lw + (lh - lw) * m);
}

void Graphic::Describe(TypeBuilder<Graphic>& t) {
  t.Field("color", &Graphic::color).Field("raycast_target", &Graphic::raycast_target);
}

void Text::Describe(TypeBuilder<Text>& t) {
  t.Inherit<Graphic>()
      .Field("text", &Text::text)
      .Field("font_size", &Text::font_size)
      .Field("alignment", &Text::alignment)
      .Field("bold", &Text::bold)
      .Method("SetText", &Text::SetText);
}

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

void Image::set_fill_amount(float v) {
  fill_amount = Clamp01Safe(v);
}

void PersistentCall::Describe(RecordBuilder<PersistentCall>& r) {
  r.Field("target", &PersistentCall::target)
      .Field("method", &PersistentCall::method)
      .Field("arg", &PersistentCall::arg);
}

// Finds the target entity's first component that accepts the method and stops there. Returns
// false, after logging an error, when the target is gone or no component takes the call.
bool PersistentCall::Invoke() const {
  Entity* e = target.Get();
  if (!e) {
    Log::Error("Button call \"" + method + "\": its target entity is missing");
    return false;
  }
  // Both views point into the method string, so this record must stay alive during the call;
  // Button::Click sees to that by running from its own copy.
  std::string_view type_name;
  std::string_view name = method;
  // Splits at the last dot, so "A.B.Run" looks for method "Run" on type "A.B". Without a dot,
  // components of every type are tried.
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    type_name = name.substr(0, dot);
    name = name.substr(dot + 1);
  }
  const MethodArg a = arg.empty() ? MethodArg{} : MethodArg{arg};
  // Index loop: the call may add components to the entity.
  for (size_t i = 0; i < e->components().size(); ++i) {
    Component* c = e->components()[i].get();
    if (c->destroyed()) continue;
    // Naming a base type is enough to reach a component derived from it.
    if (!type_name.empty() && !TypeNamed(&c->type(), type_name)) continue;
    // A refusal is not an error yet, as a later component may still have the method.
    if (c->CallMethod(name, a)) return true;
  }
  Log::Error("Button call \"" + method + "\": no component of \"" + e->Path() +
             "\" has that method");
  return false;
}

void Button::Describe(TypeBuilder<Button>& t) {
  t.Field("interactable", &Button::interactable)
      .Field("normal_color", &Button::normal_color)
      .Field("pressed_color", &Button::pressed_color)
      .Field("disabled_color", &Button::disabled_color)
      .Field("on_click", &Button::on_click)
      .Field("shortcut", &Button::shortcut)
      .Method("Click", &Button::ClickFromScene);
}

// Without this, a button disabled in the middle of a press would come back showing its pressed
// colour.
void Button::OnDisable() {
  pressed = false;
}

// Runs the persistent calls in list order, then the event's listeners. The result tells only that
// the button accepted the click: a call that fails is logged by Invoke and does not stop the ones
// after it.
bool Button::Click() {
  if (!IsInteractable()) return false;
  // Copied: a call may rewire this very button (a menu rebuilding its pages).
  const std::vector<PersistentCall> calls = on_click;
  for (const PersistentCall& call : calls) call.Invoke();
  onClick.Raise();
  return true;
}

// The disabled colour takes precedence, even if the button is marked as pressed.
Color Button::TintColor() const {
  if (!IsInteractable()) return disabled_color;
  if (pressed) return pressed_color;
  return normal_color;
}

void Slider::Describe(TypeBuilder<Slider>& t) {
  t.Field("value", &Slider::value)
      .Field("min_value", &Slider::min_value)
      .Field("max_value", &Slider::max_value)
      .Field("whole_numbers", &Slider::whole_numbers)
      .Field("interactable", &Slider::interactable)
      .Field("direction", &Slider::direction)
      .Field("fill_rect", &Slider::fill_rect)
      .Field("handle_rect", &Slider::handle_rect)
      .Method("set_value", &Slider::set_value);
}

// NaN is replaced before clamping, since it would pass through std::clamp. Sorting the bounds lets
// min_value be the larger one.
float Slider::Constrain(float v) const {
  if (!(v == v)) v = min_value;
  const float lo = std::min(min_value, max_value);
  const float hi = std::max(min_value, max_value);
  v = std::clamp(v, lo, hi);
  if (whole_numbers) v = std::round(v);
  return v;
}

void Slider::set_value(float v) {
  v = Constrain(v);
  // Stops repeated events, and also ends the loop when a listener sets the same value again.
  if (v == value) return;
  // Stored before raising, so a listener that reads the slider sees the new value.
  value = v;
  onValueChanged.Raise(value);
}

void Slider::SetValueWithoutNotify(float v) {
  value = Constrain(v);
}

// Also works with swapped bounds: from 10 down to 0, value 7.5 gives -2.5 / -10 = 0.25. Equal
// bounds give 0 instead of a division by zero.
float Slider::normalized_value() const {
  if (max_value == min_value) return 0;
  return Clamp01Safe((value - min_value) / (max_value - min_value));
}

// With bounds 0 and 10, 0.25 asks for 2.5, which whole_numbers turns into 3.
void Slider::set_normalized_value(float t) {
  set_value(min_value + (max_value - min_value) * Clamp01Safe(t));
}

void GridLayoutGroup::Describe(TypeBuilder<GridLayoutGroup>& t) {
  t.Field("cell_size", &GridLayoutGroup::cell_size)
      .Field("spacing", &GridLayoutGroup::spacing)
      .Field("padding", &GridLayoutGroup::padding)
      .Field("constraint_count", &GridLayoutGroup::constraint_count)
      .Field("child_alignment", &GridLayoutGroup::child_alignment);
}

// Never returns less than 1, because Arrange divides by the result.
int GridLayoutGroup::ColumnsFor(float width, int child_count) const {
  if (constraint_count > 0) return constraint_count;
  const float step = cell_size.x + spacing.x;
  if (step <= 0) return std::max(1, child_count);
  const float avail = width - padding.x - padding.y;
  // The last column needs no spacing after it; the epsilon keeps an exact fit from rounding down.
  const int cols = int(std::floor((avail + spacing.x + 1e-3f) / step));
  return std::max(1, cols);
}

// Runs while the parent is being laid out and before its children are visited, so the same pass
// picks up the values written here. Cells fill row by row in child order.
void GridLayoutGroup::Arrange(Vec2 parent_size) const {
  std::vector<RectTransform*> cells;
  for (const auto& child : entity().children()) {
    // Inactive children leave no gap; the ones after them move up.
    if (!child->active_self() || child->destroyed()) continue;
    if (RectTransform* rt = child->GetComponent<RectTransform>()) cells.push_back(rt);
  }
  const int n = int(cells.size());
  if (n == 0) return;
  const int cols = ColumnsFor(parent_size.x, n);
  const int rows = (n + cols - 1) / cols;
  // Three children in five columns form a block three cells wide, so centring applies to what is
  // really there.
  const int used_cols = std::min(cols, n);
  const float block_w = used_cols * cell_size.x + (used_cols - 1) * spacing.x;
  const float block_h = rows * cell_size.y + (rows - 1) * spacing.y;
  const float avail_w = parent_size.x - padding.x - padding.y;
  const float avail_h = parent_size.y - padding.z - padding.w;
  // Clamped so that the remainder and quotient by 3 stay within 0..2, giving alignment factors of
  // 0, 0.5 or 1.
  const int align = std::clamp(child_alignment, 0, 8);
  const float ax = float(align % 3) * 0.5f;
  const float ay = float(align / 3) * 0.5f;
  const float x0 = padding.x + (avail_w - block_w) * ax;
  const float top0 = padding.z + (avail_h - block_h) * ay;  // measured down from the top edge
  for (int i = 0; i < n; ++i) {
    RectTransform& rt = *cells[i];
    const float x = x0 + float(i % cols) * (cell_size.x + spacing.x);
    const float top = top0 + float(i / cols) * (cell_size.y + spacing.y);
    // Both anchors sit at the parent's top-left corner, so size_delta is the full cell size and
    // positions count from that corner.
    rt.anchor_min = rt.anchor_max = Vec2(0, 1);
    rt.size_delta = cell_size;
    // The position is that of the pivot, and Y points up, hence the minus sign. The first 100x100
    // cell with a centred pivot and no offset lands at (50, -50).
    rt.anchored_position =
        Vec2(x + rt.pivot.x * cell_size.x, -(top + (1 - rt.pivot.y) * cell_size.y));
  }
}

// Searches the current world, whichever scene the component belongs to.
bool EventSystem::SceneHasEventSystem() {
  World* w = World::TryCurrent();
  return w && w->FindObjectOfType<EventSystem>() != nullptr;
}

void TextMesh::Describe(TypeBuilder<TextMesh>& t) {
  t.Field("text", &TextMesh::text)
      .Field("color", &TextMesh::color)
      .Field("character_size", &TextMesh::character_size)
      .Field("font_size", &TextMesh::font_size)
      .Field("anchor", &TextMesh::anchor)
      .Field("sorting_order", &TextMesh::sorting_order)
      .Method("SetText", &TextMesh::SetText);
}

// ForEachTextMesh visits only meshes registered here.
void TextMesh::OnEnable() {
  if (UiService* ui = UiService::Get()) ui->AddTextMesh(this);
}

void TextMesh::OnDisable() {
  if (UiService* ui = UiService::Get()) ui->RemoveTextMesh(this);
}

}  // namespace wk
