/*
 * Ties the panel to the shared dialog in both directions: enabling wires the buttons to the
 * dialog's choices, and Update copies the dialog's visibility to the panel. A press hides nothing
 * here; the panel goes down once the dialog stops being visible.
 */
#include "services/RateUsPanel.h"

#include "platform/ads/RateUs.h"

void RateUsPanel::Describe(wk::TypeBuilder<RateUsPanel>& t) {
  t.Field("panel", &RateUsPanel::panel)
      .Field("stars", &RateUsPanel::stars)
      .Field("notNow", &RateUsPanel::notNow)
      .Field("never", &RateUsPanel::never)
      .Field("title", &RateUsPanel::title);
}

void RateUsPanel::OnEnable() {
  for (size_t i = 0; i < stars.size(); ++i) {
    if (wk::Button* b = stars[i].Get()) {
      // OnEnable can run again, and a listener left from last time would make one press count
      // twice.
      b->RemoveAllListeners();
      const int count = int(i) + 1;
      b->AddListener(this, [count] { wk::RateUsDialog::Instance().Choose(count); });
    }
  }
  if (wk::Button* b = notNow.Get()) {
    b->RemoveAllListeners();
    b->AddListener(this, [] { wk::RateUsDialog::Instance().NotNow(); });
  }
  if (wk::Button* b = never.Get()) {
    b->RemoveAllListeners();
    b->AddListener(this, [] { wk::RateUsDialog::Instance().NeverAsk(); });
  }
  if (wk::Text* t = title.Get()) t->SetText(wk::RateUsDialog::kTitle);
}

void RateUsPanel::Update() {
  wk::Entity* p = panel.Get();
  const bool up = wk::RateUsDialog::Instance().Visible();
  if (p && p->active_self() != up) p->SetActive(up);
}
