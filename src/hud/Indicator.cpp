#include "hud/Indicator.h"

void Indicator::Describe(wk::TypeBuilder<Indicator>& t) {
  t.Field("fill", &Indicator::fill)
      .Field("anim", &Indicator::anim)
      .Field("value", &Indicator::value)
      .Field("panic", &Indicator::panic);
}

void Indicator::Value(float v) {
  if (wk::Image* img = fill.Get()) img->set_fill_amount(v);
  value = v;
}

void Indicator::Panic(bool on) {
  if (on == panic) return;
  if (wk::Animator* a = anim.Get()) a->SetBool("LOW", on);
  panic = on;
}
