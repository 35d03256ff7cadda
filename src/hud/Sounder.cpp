#include "hud/Sounder.h"

#include "core/StaticData.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/World.h"

void Sounder::Describe(wk::TypeBuilder<Sounder>& t) {
  t.Field("SourcesCount", &Sounder::SourcesCount)
      .Field("sources", &Sounder::sources)
      .Method("Play", &Sounder::PlayOne)
      .Method("PlayButtonSound", &Sounder::PlayButtonSound)
      .Method("Refresh", &Sounder::Refresh);
}

void Sounder::Awake() {
  instance_ = this;  // the last one created wins
  Refresh();
}

namespace {

// By the own active flags below `e`: while the scene loads, Awake runs before the children are
// marked active in the hierarchy, so GetComponentsInChildren(false) would find none of them.
void CollectActiveSources(const wk::Entity& e, std::vector<wk::Ref<wk::AudioSource>>& out) {
  for (const auto& c : e.components())
    if (auto* s = dynamic_cast<wk::AudioSource*>(c.get()); s && !s->destroyed()) out.push_back(s);
  for (int i = 0; i < e.child_count(); ++i)
    if (const wk::Entity* child = e.child(i); child->active_self() && !child->destroyed())
      CollectActiveSources(*child, out);
}

}  // namespace

void Sounder::Refresh() {
  sources.clear();
  if (entity().child_count() == SourcesCount) {
    CollectActiveSources(entity(), sources);
    return;
  }
  // All at once, last first: a deferred destroy would leave the old children counted.
  wk::World& w = wk::World::Current();
  for (int i = entity().child_count() - 1; i >= 0; --i) w.DestroyImmediate(entity().child(i));
  for (int i = 1; i <= SourcesCount; ++i) {
    wk::Entity* c = w.CreateEntity("Source" + std::to_string(i), &entity());
    c->transform().set_local_position({0, 0, 0});
    wk::AudioSource* s = c->AddComponent<wk::AudioSource>();
    s->play_on_awake = false;
    s->loop = false;
    sources.push_back(s);
  }
}

void Sounder::Play(const std::string& name, float volume) {
  auto it = StaticData::Audio.find(name);
  if (it == StaticData::Audio.end() || !it->second) {
    if (missing_.insert(name).second)
      wk::Log::Error("Sounder: no sound clip named \"" + name + "\"; not played");
    return;
  }
  if (sources.empty()) return;
  wk::AudioSource* source = nullptr;
  for (const auto& s : sources)
    if (s && !s->isPlaying()) {
      source = s.Get();
      break;
    }
  // Kept children may hold more or fewer sources than SourcesCount, so the pick stays inside the
  // list we have.
  if (!source) source = sources[size_t(wk::Random::Range(0, int(sources.size())))].Get();
  if (!source) return;
  source->clip = it->second;
  source->volume = volume;
  source->Play();
}

bool Sounder::IsPlaying(const std::string& name) const {
  auto it = StaticData::Audio.find(name);
  if (it == StaticData::Audio.end()) return false;
  for (const auto& s : sources)
    if (s && s->clip == it->second && s->isPlaying()) return true;
  return false;
}
