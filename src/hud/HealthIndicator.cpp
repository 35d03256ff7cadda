#include "hud/HealthIndicator.h"

#include <algorithm>
#include <cmath>

#include "platform/app/AppServices.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"

void HealthIndicator::Describe(wk::TypeBuilder<HealthIndicator>& t) {
  t.Field("sr_fill", &HealthIndicator::sr_fill)
      .Field("sr_back", &HealthIndicator::sr_back)
      .Field("anim_time", &HealthIndicator::anim_time)
      .Field("tmp_vect", &HealthIndicator::tmp_vect);
}

void HealthIndicator::Init() {
  if (inited) return;
  wk::Shape* fill = sr_fill.Get();
  if (!fill) return;
  fill_trans = &fill->entity();
  base_x_scale = x_scale = fill->transform().local_scale().x;
  inited = true;
}

void HealthIndicator::value(float v) {
  x_scale = base_x_scale * v;
  if (wk::Entity* f = fill_trans.Get())
    f->transform().set_local_scale({x_scale, tmp_vect.y, tmp_vect.z});
}

bool HealthIndicator::Drawn() const {
  // Nothing draws the world in a headless run, and a bar faded out to nothing is not drawn.
  if (wk::App::Headless()) return false;
  for (const wk::Shape* s : {sr_back.Get(), sr_fill.Get()})
    if (s && s->enabled() && s->color.a > 0) return true;
  return false;
}

void HealthIndicator::Update() {
  // Thirty animals carry a bar each; turning one that nobody sees is wasted work every frame.
  if (!Drawn()) return;
  // The player's camera is the scene's main camera.
  wk::Camera* cam = wk::Camera::Main();
  if (!cam) return;
  // Looking at the camera and keeping only the turn about the vertical axis is the yaw toward
  // it; straight above or below the bar there is none, and the bar keeps its turn.
  const wk::Vec3 to = cam->transform().position() - transform().position();
  if (to.x * to.x + to.z * to.z < 1e-12f) return;
  transform().set_euler_angles({0, std::atan2(to.x, to.z) * wk::kRad2Deg, 0});
}

void HealthIndicator::SetAlpha(float a) {
  // Only the alpha fades: the bar keeps its own colours (a red fill on a dark back).
  for (wk::Shape* s : {sr_back.Get(), sr_fill.Get()})
    if (s) s->color.a = std::clamp(a, 0.0f, 1.0f);
}

void HealthIndicator::Show() {
  StartRoutine("cr_Show", cr_Show());
}
void HealthIndicator::Hide() {
  StartRoutine("cr_Hide", cr_Hide());
}

wk::Routine HealthIndicator::cr_Show() {
  float t = 0;
  if (!(t < anim_time)) co_return;
  do {
    co_await wk::NextFrame();
    t += wk::Time::Delta();
    SetAlpha(t / anim_time);
  } while (t < anim_time);
}

wk::Routine HealthIndicator::cr_Hide() {
  float t = anim_time;
  if (!(t > 0)) co_return;
  do {
    co_await wk::NextFrame();
    t -= wk::Time::Delta();
    SetAlpha(t / anim_time);
  } while (t > 0);
}
