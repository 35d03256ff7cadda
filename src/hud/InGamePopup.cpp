/*
 * Puts a text at a point in the world and animates it until its time runs out. Show sets the text,
 * colour and lifetime and then starts cr_Flash, which each frame turns the popup to the camera,
 * raises it and works out its alpha. The two share color and special_ttl, so Show fills these in
 * before it starts the routine. At the end the entity goes to the pool, or is just switched off
 * when there is none.
 */
#include "hud/InGamePopup.h"

#include "core/MonoPull.h"
#include "platform/core/Time.h"
#include "platform/scene/World.h"

void InGamePopup::Describe(wk::TypeBuilder<InGamePopup>& t) {
  t.Field("text", &InGamePopup::text)
      .Field("TTL", &InGamePopup::TTL)
      .Field("speed", &InGamePopup::speed)
      .Field("fade_time", &InGamePopup::fade_time)
      .Field("color", &InGamePopup::color)
      .Field("special_ttl", &InGamePopup::special_ttl);
}

void InGamePopup::Show(wk::Vec3 point, wk::Color col, std::string val, float ttl) {
  entity().SetActive(true);
  transform().set_position(point);
  if (!text) text = GetComponent<wk::TextMesh>();  // pooled copies carry their own text mesh
  if (wk::TextMesh* tm = text.Get()) {
    tm->color = col;
    tm->SetText(std::move(val));
  }
  color = col;
  special_ttl = ttl == 0 ? TTL : ttl;
  // A popup shown again before it has finished must not keep its earlier routine, or two would
  // raise it and each would return it to the pool.
  StopRoutine("cr_Flash");
  StartRoutine("cr_Flash", cr_Flash());
  if (wk::TextMesh* tm = text.Get()) tm->sorting_order = kSortingOrder;
}

wk::Entity* InGamePopup::Camera() {
  wk::Entity* cam = camera_.Get();
  if (!cam || !cam->ActiveInHierarchy() || !cam->CompareTag("MainCamera")) {
    cam = wk::World::Current().FindWithTag("MainCamera");
    camera_ = cam;
  }
  return cam;
}

wk::Routine InGamePopup::cr_Flash() {
  float t = 0;
  // The text colour is rebuilt from this copy every frame, so only the alpha changes.
  const wk::Color base = color;
  while (t < special_ttl) {
    co_await wk::NextFrame();
    // The player's camera; until the player exists, the scene's main camera.
    if (wk::Entity* cam = Camera()) {
      // LookAt also tilts the popup; keeping just the yaw holds the text upright, and the added
      // half turn points its forward axis away from the camera.
      transform().LookAt(cam->transform().position());
      const float yaw = transform().euler_angles().y;
      transform().set_euler_angles({0, yaw + 180.0f, 0});
    }
    const float dt = wk::Time::Delta();
    t += dt;
    transform().set_position(transform().position() + wk::Vec3(0, speed * dt, 0));
    // With special_ttl 2 and fade_time 1 the text is opaque until t = 1, has alpha 0.5 at 1.5 and
    // 0 from 2 on. A fade_time longer than the lifetime makes it start partly transparent.
    const float alpha = t < special_ttl - fade_time
                            ? 1.0f
                            : (fade_time > 0 ? std::max(0.0f, (special_ttl - t) / fade_time) : 0);
    if (wk::TextMesh* tm = text.Get()) tm->color = wk::Color(base.r, base.g, base.b, alpha);
  }
  if (MonoPull* pool = MonoPull::Instance())
    pool->Return(&entity(), "Popup");
  else
    entity().SetActive(false);
}
