#pragma once
// Sound for the frame loop: loads the "sound" folder into the AudioLibrary before the first scene
// wakes, moves the backend's clock on in real time at the start of every frame (a paused game
// still finishes its sounds), and at the end of the frame hands field changes of playing sources
// to their voices.
#include <vector>

#include "platform/scene/World.h"

namespace wk {

class AudioSource;

class AudioService : public Service {
 public:
  void BeginFrame() override;
  void EndFrame() override;
  void SceneLoaded(Scene& scene) override;

  // Loads the content folder "sound" unless this service already did. Safe to call again.
  void LoadSounds();
  // The window lost or regained focus: every voice holds where it is, or goes on.
  static void SetPaused(bool paused);
  static bool Paused();

  // Called by AudioSource in OnEnable / OnDisable.
  void Register(AudioSource* source);
  void Unregister(AudioSource* source);

 private:
  // Sync never calls game code, so plain pointers are safe here: a source leaves the list in
  // its OnDisable, before it can be destroyed.
  std::vector<AudioSource*> sources_;
  bool sounds_loaded_ = false;
};

}  // namespace wk
