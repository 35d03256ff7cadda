#pragma once
// Simple particle effects: a cone of particles emitted from the entity at a rate, simulated in
// world space on game time (a paused game freezes them) by ParticleService. The renderer reads
// particles(); nothing here draws. Particles live in a buffer sized once to max_particles, so a
// playing effect allocates nothing frame to frame.
#include <functional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

namespace wk {

struct Particle {
  Vec3 position{0, 0, 0};
  Vec3 velocity{0, 0, 0};
  float age = 0;
  float lifetime = 1;
  float size = 0.2f;
  Color color{1, 1, 1, 1};
};

class ParticleSystem : public Component {
 public:
  static constexpr int kHardCap = 100000;

  bool play_on_awake = true;
  bool looping = true;
  float duration = 1;  // seconds of emission per cycle; a one-shot stops emitting after it
  float rate = 20;     // particles per second
  float lifetime = 1;
  float speed = 2;
  float size = 0.2f;
  Color color{1, 1, 1, 1};
  Color end_color{1, 1, 1, 0};  // colour at the end of a particle's life
  float gravity = 0;            // times the world's gravity (9.81 down)
  float spread = 25;            // half-angle of the emission cone around forward, degrees
  int max_particles = 200;

  static void Describe(TypeBuilder<ParticleSystem>& t);
  void OnEnable() override;
  void OnDisable() override;

  // With children: also every active particle system below this entity.
  void Play(bool with_children = true);
  // Stops emitting; particles already out live their life.
  void Stop(bool with_children = true);
  // Playing from Play until Stop; a one-shot also ends once its duration passed and its last
  // particle died.
  bool IsPlaying(bool with_children = true) const;
  bool IsEmitting() const { return emitting_; }
  void Clear();
  // Emits `count` particles at once (as far as capacity allows).
  void Emit(int count);

  const std::vector<Particle>& particles() const { return particles_; }
  int particle_count() const { return int(particles_.size()); }
  size_t capacity() const { return particles_.capacity(); }

  // One step of `dt` seconds of game time; ParticleService calls it.
  void Simulate(float dt);

 private:
  void PlaySelf();
  void StopSelf();
  int Capacity() const;
  // Calls fn on this system, then (with_children) on those of its descendants active in the
  // hierarchy, depth first, until fn returns true.
  template <class Fn>
  void ForFamily(bool with_children, const Fn& fn) const;

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float time_ = 0;        // since Play
  float emit_carry_ = 0;  // fraction of a particle owed to the next step
};

class ParticleService : public Service {
 public:
  static ParticleService* Get();
  void Animate(float game_dt, float real_dt) override;
  // Every active-and-enabled system, for drawing.
  void ForEach(const std::function<void(const ParticleSystem&)>& fn) const;

  void Add(ParticleSystem* p);
  void Remove(ParticleSystem* p);

 private:
  std::vector<Ref<ParticleSystem>> systems_;
};

}  // namespace wk
