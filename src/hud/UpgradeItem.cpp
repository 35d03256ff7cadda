/*
 * Draws one upgrade row from the numbers it is given, keeping no state of its own.
 */
#include "hud/UpgradeItem.h"

#include <string>

void UpgradeItem::Describe(wk::TypeBuilder<UpgradeItem>& t) {
  t.Field("price_label", &UpgradeItem::price_label)
      .Field("button", &UpgradeItem::button)
      .Field("UpgradeText", &UpgradeItem::UpgradeText)
      .Field("slider", &UpgradeItem::slider);
}

void UpgradeItem::SetValue(float percentage, int price, int value) {
  // The exact comparison holds because 10 / 10.0f is exactly 1, while 9 / 10.0f stays below it.
  const bool max = percentage == 1.0f;
  if (wk::Entity* b = button.Get()) b->SetActive(!max);
  if (wk::Text* t = UpgradeText.Get()) t->SetText(max ? "MAX" : "+" + std::to_string(value));
  if (wk::Text* p = price_label.Get()) p->SetText(std::to_string(price));
  if (wk::Slider* s = slider.Get()) s->SetValueWithoutNotify(percentage);
}
