#pragma once
// The one-shot sound player: a few audio sources under one entity; a clip plays on the first idle
// source, or cuts off a random one when all are busy. Clips are named as in StaticData::Audio.
#include <set>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/scene/Component.h"

class Sounder : public wk::Component {
 public:
  static Sounder* Instance() { return instance_.Get(); }

  int SourcesCount = 5;
  std::vector<wk::Ref<wk::AudioSource>> sources;

  static void Describe(wk::TypeBuilder<Sounder>& t);
  void Awake() override;

  void Play(const std::string& name) { Play(name, 1.0f); }
  void Play(const std::string& name, float volume);
  bool IsPlaying(const std::string& name) const;
  void PlayButtonSound() { Play("BtnDown", 1.0f); }
  // Keeps the children when there are exactly SourcesCount of them; otherwise replaces them with
  // SourcesCount fresh ones named Source1, Source2, ...
  void Refresh();

 private:
  void PlayOne(std::string name) { Play(name, 1.0f); }

  // Animals ask for their clips on every hit: a missing one is reported once, not every time.
  std::set<std::string> missing_;
  static inline wk::Ref<Sounder> instance_;
};
