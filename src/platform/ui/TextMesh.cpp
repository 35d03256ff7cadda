/*
 * Registers a world text's fields by name and keeps the UI service's list of text meshes in step
 * with enabling and disabling. When no service exists, both hooks do nothing.
 */
#include "platform/ui/TextMesh.h"

#include "platform/ui/UiService.h"

namespace wk {

void TextMesh::Describe(TypeBuilder<TextMesh>& t) {
  t.Field("text", &TextMesh::text)
      .Field("color", &TextMesh::color)
      .Field("character_size", &TextMesh::character_size)
      .Field("font_size", &TextMesh::font_size)
      .Field("anchor", &TextMesh::anchor)
      .Field("sorting_order", &TextMesh::sorting_order)
      .Method("SetText", &TextMesh::SetText);
}

void TextMesh::OnEnable() {
  if (UiService* ui = UiService::Get()) ui->AddTextMesh(this);
}

void TextMesh::OnDisable() {
  if (UiService* ui = UiService::Get()) ui->RemoveTextMesh(this);
}

}  // namespace wk
