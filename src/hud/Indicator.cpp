/*
 * Shows one stat as a fill amount and plays a pulsing warning. Panic only sets the animator's
 * "LOW" flag; Update watches for the animator's "Low" state and drives the background colour and
 * the label from its time. The pulse therefore follows the animator and not the panic field.
 */
#include "hud/Indicator.h"

#include <cmath>

void Indicator::Describe(wk::TypeBuilder<Indicator>& t) {
  t.Field("fill", &Indicator::fill)
      .Field("anim", &Indicator::anim)
      .Field("value", &Indicator::value)
      .Field("panic", &Indicator::panic)
      .Field("flash", &Indicator::flash)
      .Field("flash_color", &Indicator::flash_color)
      .Field("warning", &Indicator::warning);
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

void Indicator::Start() {
  // Taken before Update first blends the colour, as this is what the pulse returns to.
  if (wk::Image* img = flash.Get()) rest_color_ = img->color;
  if (wk::Entity* w = warning.Get()) w->SetActive(false);
}

void Indicator::Update() {
  const wk::Animator* a = anim.Get();
  const bool low = a && a->IsInState("Low");
  // showing_ holds last frame's state, so the frame after the warning ends still passes and
  // restores the colour and label once; later frames stop here.
  if (!low && !showing_) return;
  showing_ = low;
  wk::Image* img = flash.Get();
  wk::Entity* label = warning.Get();
  if (!low) {
    if (img) img->color = rest_color_;
    if (label) label->SetActive(false);
    return;
  }
  // One pulse per loop of the state: strongest at its start, back to rest half way.
  const float t = a->NormalizedTime();
  // Only the fraction of the time counts: 2.0 gives a pulse of 1, 2.25 gives 0.5 and 2.5 gives 0.
  const float pulse = 0.5f + 0.5f * std::cos(6.2831853f * (t - std::floor(t)));
  if (img) img->color = glm::mix(rest_color_, flash_color, pulse);
  if (label) {
    label->SetActive(true);
    // The label never fades out fully: its alpha runs from 0.35 to 1.
    if (auto* text = label->GetComponent<wk::Text>()) text->color.a = 0.35f + 0.65f * pulse;
  }
}
