#pragma once
// Picks the level's look before its first frame: the mission levels in `levels` are played at
// night (night sky, a dim sun, no distance fog, low ambient light), every other level by day. It
// writes the scene's Environment, which the renderer reads every frame.
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Environment.h"
#include "platform/graphics/Light.h"
#include "platform/scene/Component.h"

// The colours of a sky: its gradient, the haze and fog toward the horizon, the light it gives.
struct SkyMaterial {
  wk::Color sky_top{0.33f, 0.58f, 0.92f, 1};
  wk::Color sky_horizon{0.78f, 0.88f, 0.96f, 1};
  wk::Color fog_color{0.78f, 0.88f, 0.96f, 1};
  wk::Color sun_color{0.92f, 0.86f, 0.74f, 1};
  wk::Color ambient_color{0.36f, 0.41f, 0.5f, 1};
  wk::Color ground_ambient{0.25f, 0.24f, 0.18f, 1};

  static void Describe(wk::RecordBuilder<SkyMaterial>& r);
};

class SetDayTime : public wk::Component {
 public:
  SkyMaterial nightSky;
  SkyMaterial daySky;
  // The scene's sun; without one the Environment's sun is set directly.
  wk::Ref<wk::Light> light;
  std::vector<int> levels;

  static constexpr float kNightLight = 0.25f;
  static constexpr float kNightAmbient = 0.5f;
  static constexpr float kDayLight = 1.03f;
  static constexpr float kDayAmbient = 0.85f;

  static void Describe(wk::TypeBuilder<SetDayTime>& t);
  void Start() override;

  bool IsNight(int mission_level) const;

 private:
  void Apply(wk::Environment* env, const SkyMaterial& sky, float sun, float ambient, bool fog);
};
