/*
 * Runs particle effects on the CPU and keeps the list of systems to step. Enabling a
 * ParticleSystem adds it to the current world's ParticleService, whose Animate calls Simulate on
 * each active and enabled entry. Simulate first ages, moves and recolours the live particles, then
 * turns elapsed time into a whole number of new ones and hands it to Emit. Two flags carry the
 * state: emitting_ means new particles are due, while playing_ can outlast it until a one-shot's
 * last particle dies.
 */
#include "platform/graphics/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Random.h"

namespace wk {

namespace {
constexpr float kWorldGravity = 9.81f;
}

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
  t.Field("play_on_awake", &ParticleSystem::play_on_awake)
      .Field("looping", &ParticleSystem::looping)
      .Field("duration", &ParticleSystem::duration)
      .Field("rate", &ParticleSystem::rate)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("speed", &ParticleSystem::speed)
      .Field("size", &ParticleSystem::size)
      .Field("color", &ParticleSystem::color)
      .Field("end_color", &ParticleSystem::end_color)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("spread", &ParticleSystem::spread)
      .Field("max_particles", &ParticleSystem::max_particles)
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", &ParticleSystem::Stop)
      .Method("Clear", &ParticleSystem::Clear);
}

void ParticleSystem::OnEnable() {
  if (ParticleService* s = ParticleService::Get()) s->Add(this);
  if (play_on_awake) PlaySelf();
}

void ParticleSystem::OnDisable() {
  if (ParticleService* s = ParticleService::Get()) s->Remove(this);
  // Resetting playing_ matters for the next enable: PlaySelf returns early while it is set, so
  // play_on_awake would not restart the effect.
  playing_ = emitting_ = false;
  particles_.clear();
}

int ParticleSystem::Capacity() const {
  // The lower bound of 0 keeps the casts to size_t valid: a max_particles of -5 gives 0, not a
  // huge size.
  return std::clamp(max_particles, 0, kHardCap);
}

namespace {

// Calls fn on every particle system of e and its descendants active in the hierarchy, depth
// first, until fn returns true. No list is built: the game asks every frame.
template <class Fn>
bool VisitSystems(const Entity& e, const Fn& fn) {
  if (!e.ActiveInHierarchy()) return false;
  static const TypeInfo* const kType = TypeRegistry::Of<ParticleSystem>();
  for (const auto& c : e.components())
    if (!c->destroyed() && &c->type() == kType && fn(static_cast<ParticleSystem*>(c.get())))
      return true;
  for (const auto& child : e.children())
    if (VisitSystems(*child, fn)) return true;
  return false;
}

}  // namespace

template <class Fn>
void ParticleSystem::ForFamily(bool with_children, const Fn& fn) const {
  // The cast lets the const IsPlaying share this walk with Play and Stop, whose callbacks modify
  // the systems.
  auto* self = const_cast<ParticleSystem*>(this);
  if (fn(self) || !with_children) return;
  // The walk starts at this entity again to reach other systems on it, so self is skipped to avoid
  // a second call.
  VisitSystems(entity(), [&](ParticleSystem* p) { return p != self && fn(p); });
}

void ParticleSystem::PlaySelf() {
  if (playing_) return;
  playing_ = emitting_ = true;
  time_ = 0;
  emit_carry_ = 0;
  if (particles_.capacity() < size_t(Capacity())) particles_.reserve(size_t(Capacity()));
}

void ParticleSystem::StopSelf() {
  playing_ = emitting_ = false;
}

void ParticleSystem::Play(bool with_children) {
  ForFamily(with_children, [](ParticleSystem* p) {
    // ForFamily passes self without any check, and the walk tests only the entity, not whether the
    // component is enabled.
    if (p->IsActiveAndEnabled()) p->PlaySelf();
    return false;
  });
}

void ParticleSystem::Stop(bool with_children) {
  ForFamily(with_children, [](ParticleSystem* p) {
    p->StopSelf();
    return false;
  });
}

bool ParticleSystem::IsPlaying(bool with_children) const {
  bool playing = false;
  // The assignment is also the return value, so the walk ends at the first playing system.
  ForFamily(with_children, [&](const ParticleSystem* p) { return playing = p->playing_; });
  return playing;
}

void ParticleSystem::Clear() {
  particles_.clear();
}

void ParticleSystem::Emit(int count) {
  const int cap = Capacity();
  // max_particles may have been lowered since the last call; the surplus is cut from the end, even
  // when count is 0.
  if (particles_.size() > size_t(cap)) particles_.resize(size_t(cap));
  if (particles_.capacity() < size_t(cap)) particles_.reserve(size_t(cap));
  if (lifetime <= 0) return;
  const Vec3 origin = transform().position();
  const Quat rot = transform().rotation();
  // Directions spread evenly over the cone's cap: cos(theta) uniform in [cos(spread), 1].
  const float cos_max = std::cos(std::clamp(spread, 0.0f, 180.0f) * kDeg2Rad);
  for (int i = 0; i < count && int(particles_.size()) < cap; ++i) {
    // With spread 25, z lies between about 0.906 and 1; with 180 it starts at -1 and covers the
    // whole sphere.
    const float z = Random::Range(cos_max, 1.0f);
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    const float phi = Random::Range(0.0f, 360.0f) * kDeg2Rad;
    const Vec3 dir = rot * Vec3(r * std::cos(phi), r * std::sin(phi), z);
    Particle p;
    p.position = origin;
    p.velocity = dir * speed;
    p.lifetime = lifetime;
    p.size = size;
    p.color = color;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (!(dt > 0)) return;
  const Vec3 g{0, -gravity * kWorldGravity * dt, 0};
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // Order is not kept: the renderer sorts what it needs.
      p = particles_.back();
      // i stays put so the particle moved into this slot is also stepped this time.
      particles_.pop_back();
      continue;
    }
    p.velocity += g;
    p.position += p.velocity * dt;
    p.color = glm::mix(color, end_color, p.age / p.lifetime);
    ++i;
  }
  if (!emitting_) {
    if (playing_ && !looping && particles_.empty()) playing_ = false;
    return;
  }
  float emit_dt = dt;
  // Only the part of the step inside the duration emits: with duration 1, time_ 0.95 and dt 0.1,
  // that is 0.05 s.
  if (!looping) emit_dt = std::clamp(duration - time_, 0.0f, dt);
  if (!looping) time_ += dt;
  // At rate 20 and dt 0.02 the carry goes 0.4, 0.8, 1.2; the third step emits one and keeps 0.2.
  // Particles that find no room in Emit are not owed later.
  emit_carry_ += std::max(rate, 0.0f) * emit_dt;
  const int n = int(std::floor(emit_carry_));
  emit_carry_ -= float(n);
  Emit(n);
  if (!looping && time_ >= duration) {
    emitting_ = false;
    if (particles_.empty()) playing_ = false;
  }
}

ParticleService* ParticleService::Get() {
  World* w = World::TryCurrent();
  return w ? w->GetService<ParticleService>() : nullptr;
}

void ParticleService::Animate(float game_dt, float) {
  for (const Ref<ParticleSystem>& r : systems_)
    if (ParticleSystem* p = r.Get(); p && p->IsActiveAndEnabled()) p->Simulate(game_dt);
}

// fn must not cause Add or Remove to run, since either changes systems_ during the loop.
void ParticleService::ForEach(const std::function<void(const ParticleSystem&)>& fn) const {
  for (const Ref<ParticleSystem>& r : systems_)
    if (const ParticleSystem* p = r.Get(); p && p->IsActiveAndEnabled()) fn(*p);
}

void ParticleService::Add(ParticleSystem* p) {
  // A duplicate entry would be simulated twice per frame.
  for (const auto& r : systems_)
    if (r.Get() == p) return;
  systems_.emplace_back(p);
}

void ParticleService::Remove(ParticleSystem* p) {
  std::erase_if(systems_, [p](const Ref<ParticleSystem>& r) { return !r || r.Get() == p; });
}

}  // namespace wk
