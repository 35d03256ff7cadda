/*
 * Maps animals and followers near the player onto a fixed set of marker images. Start collects the
 * images, the animals already in the scene and the spawner; Update then clears the markers and
 * hands them out again by a running index. Place and Name write one marker's position and entity
 * name. botColor and marker_rects_ share that index, and their first two entries stay null because
 * kFirstMarker is 2.
 */
#include "hud/Radar.h"

#include <cmath>
#include <cstring>

#include "platform/scene/World.h"

void Radar::Describe(wk::TypeBuilder<Radar>& t) {
  t.Field("calpha", &Radar::calpha);
}

void Radar::Start() {
  calpha = wk::Color(1, 1, 1, 0);
  wk::World& w = wk::World::Current();
  wk::Entity* p = w.Find("Player");
  playerTransform = p;
  radarObjects.clear();
  for (wk::Image* img : entity().GetComponentsInChildren<wk::Image>()) radarObjects.push_back(img);
  questNPCes.clear();
  spawner_ = {};
  for (wk::Component* c : w.FindObjectsOfType<wk::Component>()) {
    if (auto* animal = dynamic_cast<IAnimal*>(c); animal && animal->AnimalComponent())
      questNPCes.push_back(c);
    // Only the first component found that offers spawned animals is kept.
    if (spawner_.IsUnset() && dynamic_cast<ISpawnedAnimals*>(c)) spawner_ = c;
  }
  botColor.assign(radarObjects.size(), nullptr);
  marker_rects_.assign(radarObjects.size(), nullptr);
  for (size_t i = kFirstMarker; i < radarObjects.size(); ++i) {
    botColor[i] = radarObjects[i];
    marker_rects_[i] = radarObjects[i]->GetComponent<wk::RectTransform>();
    // The markers are renamed after the animal they show ("Neutral Zebra 1234"), in play.
    radarObjects[i]->entity().reserve_name(64);
  }
  npces.reserve(botColor.size() + 64);
  AddedNpc.reserve(8);
  name_buf_.reserve(64);
}

void Radar::AddToRadar(wk::Entity* follower) {
  // Entries are not removed later: a follower that is gone still takes up a marker, which stays
  // clear.
  if (follower) AddedNpc.push_back(follower);
}

wk::Vec2 Radar::DisplayPosition(int i) const {
  if (i < 0 || size_t(i) >= botColor.size() || !botColor[size_t(i)]) return {0, 0};
  const wk::Vec3 p = botColor[size_t(i)]->transform().local_position();
  // Uses the yaw stored by the last Update. With a = 90, a marker at (10, 0) shows at (0, 10):
  // what lies straight ahead of a player facing +x appears at the top.
  const float r = a * wk::kDeg2Rad;
  return {std::cos(r) * p.x - std::sin(r) * p.y, std::sin(r) * p.x + std::cos(r) * p.y};
}

void Radar::Place(size_t i, const wk::Vec3& d) {
  wk::Image* img = botColor[i].Get();
  if (!img) return;
  wk::Transform& t = img->transform();
  // World x and z become panel x and y, one unit to one; height is dropped here, though it counts
  // in the distance test.
  const wk::Vec3 local(d.x, d.z, 0);
  // Most markers stand still between frames; only a real move tells the marker's children.
  const wk::Vec3 was = t.local_position();
  if (std::memcmp(&was, &local, sizeof local) != 0) t.set_local_position(local);
  // The panel does not turn its children on screen; the marker's place carries the turn instead.
  wk::RectTransform* rt = marker_rects_[i].Get();
  if (!rt) {
    rt = img->GetComponent<wk::RectTransform>();
    marker_rects_[i] = rt;
  }
  if (rt)
    rt->anchored_position = {turn_cos_ * local.x - turn_sin_ * local.y,
                             turn_sin_ * local.x + turn_cos_ * local.y};
}

void Radar::Name(size_t i, const char* label, const std::string& who) {
  wk::Image* img = botColor[i].Get();
  if (!img) return;
  name_buf_.assign(label);
  name_buf_.append(who);
  // Compared first so that the entity is renamed only when the marker changes its animal or kind.
  if (img->entity().name() != name_buf_) img->entity().set_name(name_buf_);
}

void Radar::Update() {
  wk::Entity* p = playerTransform.Get();
  if (!p) return;
  a = p->transform().euler_angles().y;
  transform().set_local_rotation(wk::AngleAxis(a, {0, 0, 1}));
  const float r = a * wk::kDeg2Rad;
  turn_cos_ = std::cos(r);
  turn_sin_ = std::sin(r);
  // Everything is cleared up front because the loops below may return early or run out of animals,
  // and markers not given out must not keep last frame's colour.
  for (size_t i = kFirstMarker; i < botColor.size(); ++i)
    if (wk::Image* img = botColor[i].Get()) img->color = calpha;

  // These are raw pointers, so the list is rebuilt every frame and not relied on after this
  // Update.
  npces.clear();
  if (auto* spawner = dynamic_cast<ISpawnedAnimals*>(spawner_.Get()))
    spawner->GetSpawnedAnimals(npces);
  // Handles of destroyed animals go before the cast below reads them.
  std::erase_if(questNPCes, [](const wk::ComponentHandle& h) { return !h.Get(); });
  for (const wk::ComponentHandle& h : questNPCes)
    if (auto* animal = dynamic_cast<IAnimal*>(h.Get())) npces.push_back(animal);

  const wk::Vec3 at = p->transform().position();
  size_t i = kFirstMarker;
  for (IAnimal* npc : npces) {
    if (i >= botColor.size()) return;
    wk::Image* img = botColor[i].Get();
    wk::Component* body = npc->AnimalComponent();
    // Skips without advancing i, so an entry with no body uses up no marker.
    if (!body) continue;
    const std::string& who = body->entity().name();
    const wk::Vec3 d = body->transform().position() - at;
    if (img) {
      // Squared distances avoid a root; the limit is about 70.4 units. An offset of (49, 0, 50)
      // gives 4901 and shows, while (50, 0, 50) gives 5000 and does not. An animal out of range
      // still holds its marker, drawn clear.
      if (glm::dot(d, d) >= kRadiusSqr) {
        img->color = calpha;
      } else if (npc->Damage() < 1) {
        // Damage is tested before aggression, so an aggressive animal that deals less than 1 is
        // still green.
        img->color = kGreen;
        Name(i, "Friend ", who);
      } else if (npc->IsAgressive()) {
        img->color = kRed;
        Name(i, "Enemy ", who);
      } else {
        img->color = kYellow;
        Name(i, "Neutral ", who);
      }
      Place(i, d);
    }
    ++i;
  }
  // i carries on from the animals, so followers get only the markers those left over.
  for (const wk::EntityRef& r : AddedNpc) {
    if (i >= botColor.size()) return;
    wk::Entity* f = r.Get();
    wk::Image* img = botColor[i].Get();
    if (img && f) {
      const wk::Vec3 d = f->transform().position() - at;
      if (glm::dot(d, d) < kRadiusSqr) {
        img->color = kGreen;
        Name(i, "Friend ", f->name());
      } else {
        img->color = calpha;
        Name(i, "Clear", std::string());
      }
      Place(i, d);
    }
    ++i;
  }
}
