#pragma once
// The look of a scene's world: sky gradient with a horizon haze in the fog's colour, the sun and
// its shadows, hemisphere ambient light (from the sky above, from the ground below), distance fog
// and an optional water plane. One per scene (the first live one counts); a scene without one gets
// a clear day. Night levels and the like change these fields at run time; the renderer reads them
// every frame.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace wk {

class Environment : public Component {
 public:
  // A water level at or below this means "no water".
  static constexpr float kNoWater = -10000.0f;

  Color sky_top{0.33f, 0.58f, 0.92f, 1};
  Color sky_horizon{0.78f, 0.88f, 0.96f, 1};
  // The direction sunlight travels, from the sun toward the ground (need not be unit length).
  Vec3 sun_direction{-0.35f, -0.8f, 0.45f};
  Color sun_color{0.92f, 0.86f, 0.74f, 1};
  // Ambient light from above (the sky) and from below (light bounced off the ground).
  Color ambient_color{0.36f, 0.41f, 0.5f, 1};
  Color ground_ambient{0.25f, 0.24f, 0.18f, 1};
  Color fog_color{0.78f, 0.88f, 0.96f, 1};
  float fog_start = 60;
  float fog_end = 220;
  float water_level = kNoWater;
  Color water_color{0.2f, 0.5f, 0.7f, 0.75f};
  // Switches the day and night look uses without touching the colours.
  bool fog_enabled = true;
  float sun_intensity = 1;
  float ambient_intensity = 1;
  // How dark the sun's shadows are (0 = none, 1 = only ambient light in them), and how far from
  // the camera they are drawn (metres).
  float shadow_strength = 0.65f;
  float shadow_distance = 40;

  static void Describe(TypeBuilder<Environment>& t);
  void OnEnable() override;
  void OnDisable() override;

  bool HasWater() const { return water_level > kNoWater; }
  // Unit sun direction; straight down when the field is zero or not finite.
  Vec3 SunDirection() const;
  void set_fog_enabled(bool on) { fog_enabled = on; }
  void set_sun_intensity(float v) { sun_intensity = v; }
  void set_ambient_intensity(float v) { ambient_intensity = v; }
  void set_shadow_strength(float v) { shadow_strength = v; }

  // The environment in force: the first live one, else null (callers use a default-made one).
  static const Environment* Active();
};

}  // namespace wk
