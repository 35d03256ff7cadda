#include "hud/DamagePopup.h"

#include <string>

void DamagePopup::Describe(wk::TypeBuilder<DamagePopup>& t) {
  t.Field("anim", &DamagePopup::anim)
      .Method("Show", &DamagePopup::Show)
      .Method("AE_Hide", &DamagePopup::AE_Hide);
}

void DamagePopup::Show() {
  entity().SetActive(true);
  // The animator component takes "Play" with a state name.
  if (wk::Entity* a = anim.Get()) a->SendMessage("Play", std::string("Flash"));
}

void DamagePopup::AE_Hide() {
  entity().SetActive(false);
}
