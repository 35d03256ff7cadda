#pragma once
// A self-contained spawner on a trigger volume: when the player walks in it scatters max_objects
// pooled entities of the allowed keys on the ground around itself, and when the player walks out
// it gives them all back. It only places them: animals are started by their own modifiers.
// Entering again without leaving adds another max_objects on top.
#include <cstdint>
#include <string>
#include <vector>

#include "core/MonoPull.h"
#include "platform/scene/Component.h"

class SpawnZone : public wk::Component {
 public:
  int max_objects = 0;
  float spawn_radius = 0;
  int layer_mask = 0;
  std::vector<std::string> allowed_objects_keys;
  wk::Ref<MonoPull> pull;
  std::vector<wk::EntityRef> objects_spawned;

  static constexpr float _aux_height = 100.0f;
  static constexpr float kRayLength = 500.0f;
  static constexpr float kAttachRayLength = 3000.0f;

  static void Describe(wk::TypeBuilder<SpawnZone>& t);

  void Start() override;
  void OnTriggerEnter(wk::Collider& other) override;
  void OnTriggerExit(wk::Collider& other) override;

  void Clear();
  // Authoring: drops the zone onto the ground below it (or the one above it).
  void AttachToGround();

 private:
  static bool IsPlayerBody(const wk::Collider& other);
  void SpawnOne();
};
