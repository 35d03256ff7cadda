#include "hud/Sounder.h"

#include "core/StaticData.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/World.h"

#if __has_include("platform/audio/AudioSource.h")
#include "platform/audio/AudioSource.h"
#define WILDKIN_HAS_AUDIO_SOURCE 1
#endif

void Sounder::Describe(wk::TypeBuilder<Sounder>& t) {
  t.Field("SourcesCount", &Sounder::SourcesCount);
#ifdef WILDKIN_HAS_AUDIO_SOURCE
  t.Field("sources", &Sounder::sources);
#endif
  t.Method("Play", &Sounder::PlayOne)
      .Method("PlayButtonSound", &Sounder::PlayButtonSound)
      .Method("Refresh", &Sounder::Refresh);
}

void Sounder::Awake() {
  instance_ = this;  // the last one created wins
  Refresh();
}

#ifdef WILDKIN_HAS_AUDIO_SOURCE
void Sounder::Refresh() {
  sources.clear();
  if (entity().child_count() == SourcesCount) {
    for (wk::AudioSource* s : entity().GetComponentsInChildren<wk::AudioSource>(false))
      sources.push_back(s);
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
  if (it == StaticData::Audio.end() || !it->second)
    return wk::Log::Error("Sounder: no sound clip named \"" + name + "\"");
  if (sources.empty()) return;
  wk::AudioSource* source = nullptr;
  for (const auto& s : sources)
    if (s && !s->isPlaying()) {
      source = s.Get();
      break;
    }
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
#else
// Built before the audio sources: nothing to play on.
void Sounder::Refresh() {
  sources.clear();
}
void Sounder::Play(const std::string& name, float) {
  if (!StaticData::Audio.count(name))
    wk::Log::Error("Sounder: no sound clip named \"" + name + "\"");
}
bool Sounder::IsPlaying(const std::string&) const {
  return false;
}
#endif
