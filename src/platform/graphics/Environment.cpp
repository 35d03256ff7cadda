/*
 * Registers the scene's look for loading and tracks which environment is in force. OnEnable
 * appends to a shared list, OnDisable removes, and Active returns the front, so when the first is
 * disabled the next one enabled takes over.
 */
#include "platform/graphics/Environment.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace wk {
namespace {
// Live environments in the order they were enabled; the first one wins.
std::vector<Environment*>& LiveList() {
  // Holds plain pointers, so an entry is good only until its environment goes away; OnDisable has
  // to run before that.
  static std::vector<Environment*> list;
  return list;
}
}  // namespace

void Environment::Describe(TypeBuilder<Environment>& t) {
  t.Field("sky_top", &Environment::sky_top)
      .Field("sky_horizon", &Environment::sky_horizon)
      .Field("sun_direction", &Environment::sun_direction)
      .Field("sun_color", &Environment::sun_color)
      .Field("ambient_color", &Environment::ambient_color)
      .Field("ground_ambient", &Environment::ground_ambient)
      .Field("fog_color", &Environment::fog_color)
      .Field("fog_start", &Environment::fog_start)
      .Field("fog_end", &Environment::fog_end)
      .Field("water_level", &Environment::water_level)
      .Field("water_color", &Environment::water_color)
      .Field("fog_enabled", &Environment::fog_enabled)
      .Field("sun_intensity", &Environment::sun_intensity)
      .Field("ambient_intensity", &Environment::ambient_intensity)
      .Field("shadow_strength", &Environment::shadow_strength)
      .Field("shadow_distance", &Environment::shadow_distance)
      .Method("set_fog_enabled", &Environment::set_fog_enabled)
      .Method("set_sun_intensity", &Environment::set_sun_intensity)
      .Method("set_ambient_intensity", &Environment::set_ambient_intensity)
      .Method("set_shadow_strength", &Environment::set_shadow_strength);
}

void Environment::OnEnable() {
  // An environment switched off and on again goes to the back and loses its precedence to the
  // others still live.
  LiveList().push_back(this);
}

void Environment::OnDisable() {
  auto& list = LiveList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Vec3 Environment::SunDirection() const {
  const float len = glm::length(sun_direction);
  // Tested before dividing, so a zero or NaN field cannot spread into the lighting. A field of (0,
  // -2, 0) passes and returns (0, -1, 0).
  if (!std::isfinite(len) || len < 1e-6f) return {0, -1, 0};
  return sun_direction / len;
}

const Environment* Environment::Active() {
  const auto& list = LiveList();
  return list.empty() ? nullptr : list.front();
}

}  // namespace wk
