/*
 * Compares the current mission level with a list and copies one of two colour sets, with fixed
 * intensities, into the Environment and the optional sun light. It all happens once, in Start, so
 * StaticData::MissionLevel must be set before then.
 */
#include "ambience/SetDayTime.h"

#include "core/StaticData.h"
#include "platform/scene/World.h"

void SkyMaterial::Describe(wk::RecordBuilder<SkyMaterial>& r) {
  r.Field("sky_top", &SkyMaterial::sky_top)
      .Field("sky_horizon", &SkyMaterial::sky_horizon)
      .Field("fog_color", &SkyMaterial::fog_color)
      .Field("sun_color", &SkyMaterial::sun_color)
      .Field("ambient_color", &SkyMaterial::ambient_color)
      .Field("ground_ambient", &SkyMaterial::ground_ambient);
}

void SetDayTime::Describe(wk::TypeBuilder<SetDayTime>& t) {
  t.Field("nightSky", &SetDayTime::nightSky)
      .Field("daySky", &SetDayTime::daySky)
      .Field("light", &SetDayTime::light)
      .Field("levels", &SetDayTime::levels);
}

// An empty `levels` makes every level a day level.
bool SetDayTime::IsNight(int mission_level) const {
  for (int level : levels)
    if (level == mission_level) return true;
  return false;
}

void SetDayTime::Start() {
  wk::Environment* env = GetComponent<wk::Environment>();
  // An Environment on this entity wins over one found elsewhere in the scene.
  if (!env) env = wk::FindObjectOfType<wk::Environment>();
  if (IsNight(StaticData::MissionLevel)) {
    Apply(env, nightSky, kNightLight, kNightAmbient, false);
  } else {
    Apply(env, daySky, kDayLight, kDayAmbient, true);
  }
}

void SetDayTime::Apply(wk::Environment* env, const SkyMaterial& sky, float sun, float ambient,
                       bool fog) {
  // Either target may be missing; the other is still set.
  if (env) {
    env->sky_top = sky.sky_top;
    env->sky_horizon = sky.sky_horizon;
    env->fog_color = sky.fog_color;
    env->sun_color = sky.sun_color;
    env->ambient_color = sky.ambient_color;
    env->ground_ambient = sky.ground_ambient;
    env->set_fog_enabled(fog);
    env->set_ambient_intensity(ambient);
    env->set_sun_intensity(sun);
  }
  // The same value the Environment's sun gets: 0.25 by night, 1.03 by day.
  if (wk::Light* l = light.Get()) l->set_intensity(sun);
}
