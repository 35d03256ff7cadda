/*
 * Carries a light's intensity into the scene: OnEnable and set_intensity both end in Apply, which
 * either sets the Environment's sun or recolours the emissive shapes gathered on its first
 * point-light run.
 */
#include "platform/graphics/Light.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Environment.h"

namespace wk {

void Light::Describe(TypeBuilder<Light>& t) {
  t.Field("kind", &Light::kind)
      .Field("intensity", &Light::intensity)
      .Field("color", &Light::color)
      .Field("range", &Light::range)
      .Field("reference_intensity", &Light::reference_intensity);
}

void Light::OnEnable() {
  Apply();
}

void Light::set_intensity(float value) {
  intensity = std::isfinite(value) && value > 0 ? value : 0.0f;
  Apply();
}

void Light::Apply() {
  if (kind == kDirectional) {
    if (Environment* env = GetComponent<Environment>()) env->set_sun_intensity(intensity);
    return;
  }
  // Gathered once: after the first pass the shapes hold scaled colours, and reading those back
  // would compound the factor. Shapes that turn emissive later are not picked up.
  if (!glow_found_) {
    glow_found_ = true;
    for (Shape* s : entity().GetComponentsInChildren<Shape>(true))
      if (s->emissive) glow_.push_back({s, s->color});
  }
  const float ref = reference_intensity > 0 ? reference_intensity : 1.0f;
  // With a reference of 2, intensity 1 gives 0.5, while 5 gives 2.5, held to 1.6.
  const float k = std::clamp(intensity / ref, 0.0f, kMaxGlow);
  for (const Glow& g : glow_) {
    Shape* s = g.shape.Get();
    if (!s) continue;
    s->color = Color(std::min(1.0f, g.authored.r * k), std::min(1.0f, g.authored.g * k),
                     std::min(1.0f, g.authored.b * k), g.authored.a);
  }
}

}  // namespace wk
