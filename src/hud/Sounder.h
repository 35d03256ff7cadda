#pragma once
// The one-shot sound player: a few audio sources under one entity; a clip plays on the first idle
// source, or cuts off a random one when all are busy.
#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace wk {
class AudioSource;
}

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
  void Refresh();

 private:
  void PlayOne(std::string name) { Play(name, 1.0f); }
  static inline wk::Ref<Sounder> instance_;
};
