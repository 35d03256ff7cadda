#include "hud/DamagePopup.h"

#include "platform/core/Log.h"

void DamagePopup::Describe(wk::TypeBuilder<DamagePopup>& t) {
  t.Field("anim", &DamagePopup::anim)
      .Method("Show", &DamagePopup::Show)
      .Method("AE_Hide", &DamagePopup::AE_Hide);
}

void DamagePopup::Show() {
  // Switched on first: a switched-off animator would hold the state without playing it.
  entity().SetActive(true);
  wk::Animator* a = anim.Get();
  if ((!a || !a->Play("Flash")) && !reported_) {
    // Without the state nothing would ever hide the overlay again.
    reported_ = true;
    wk::Log::Error("DamagePopup on \"" + entity().Path() +
                   "\": no animator with a state \"Flash\"; the flash stays up");
  }
}

void DamagePopup::AE_Hide() {
  entity().SetActive(false);
}
