/*
 * Plays sound by pairing the silent backend's bookkeeping with JavaScript functions that share one
 * state object, Module.wildkinAudio. Play takes its voice number from the base class and uses it
 * as the key of the page's voice table, where the entry stays until the sound ends or is stopped.
 * Converted buffers are kept apart from voices, keyed by clip address, so repeated plays reuse
 * them. Without an audio context the page side does nothing and the base class still answers.
 */
#include "platform/webpage/WebAudio.h"

#include <emscripten/emscripten.h>

#include <cstdint>

namespace {

// clang-format off
EM_JS(void, wk_audio_init, (), {
  var A = Module.wildkinAudio = {ctx : null, master : null, buffers : {}, voices : {}, paused : false,
                                 volume : 1};
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return;
  A.ctx = new Context();
  A.master = A.ctx.createGain();
  A.master.connect(A.ctx.destination);
  // Browsers hold audio until the player has touched, clicked or pressed a key on the page.
  var unlock = function() {
    // The paused check keeps a tap or key press during a pause from starting the sound again.
    if (A.ctx && A.ctx.state === "suspended" && !A.paused) A.ctx.resume();
  };
  ["touchend", "pointerdown", "keydown"].forEach(function(type) {
    // Capture lets these run even when an element on the page stops the event from propagating.
    window.addEventListener(type, unlock, {capture : true, passive : true});
  });
});

EM_JS(void, wk_audio_play, (int voice, int key, const int16_t* samples, int frames, int channels,
                            int rate, float volume, float pitch, int loop), {
  var A = Module.wildkinAudio;
  if (!A || !A.ctx) return;
  var buffer = A.buffers[key];
  if (!buffer) {
    buffer = A.ctx.createBuffer(channels, frames, rate);
    // The pointer is a byte address, while HEAP16 counts 16-bit units, hence the halving. Samples
    // are interleaved: in stereo, frame 3 of channel 1 is at base + 7. Dividing by 32768 turns
    // 16384 into 0.5 and -32768 into -1.
    var base = samples >> 1;
    for (var c = 0; c < channels; c++) {
      var out = buffer.getChannelData(c);
      for (var i = 0; i < frames; i++) out[i] = HEAP16[base + i * channels + c] / 32768;
    }
    A.buffers[key] = buffer;
  }
  var source = A.ctx.createBufferSource();
  source.buffer = buffer;
  source.loop = !!loop;
  source.playbackRate.value = pitch;
  var gain = A.ctx.createGain();
  gain.gain.value = volume;
  source.connect(gain);
  gain.connect(A.master);
  source.onended = function() { delete A.voices[voice]; };
  A.voices[voice] = {source : source, gain : gain};
  source.start();
});

EM_JS(void, wk_audio_stop, (int voice), {
  var A = Module.wildkinAudio;
  var v = A && A.voices[voice];
  if (!v) return;
  v.source.onended = null;
  try { v.source.stop(); } catch (e) {}
  v.gain.disconnect();
  delete A.voices[voice];
});

EM_JS(void, wk_audio_stop_all, (int drop_buffers), {
  var A = Module.wildkinAudio;
  if (!A) return;
  Object.keys(A.voices).forEach(function(id) {
    var v = A.voices[id];
    // The ended event arrives after stop() returns, when a handler left in place could delete a
    // newer entry with the same number.
    v.source.onended = null;
    try { v.source.stop(); } catch (e) {}
    v.gain.disconnect();
  });
  A.voices = {};
  if (drop_buffers) A.buffers = {};
});

// A negative volume or a pitch of zero or less leaves that value alone, so callers pass -1 for the
// one they aren't changing. Volume 0 does mute.
EM_JS(void, wk_audio_set, (int voice, float volume, float pitch), {
  var A = Module.wildkinAudio;
  var v = A && A.voices[voice];
  if (!v) return;
  if (volume >= 0) v.gain.gain.value = volume;
  if (pitch > 0) v.source.playbackRate.value = pitch;
});

EM_JS(void, wk_audio_listener, (float volume), {
  var A = Module.wildkinAudio;
  if (A && A.master) A.master.gain.value = volume;
});

EM_JS(void, wk_audio_pause, (int paused), {
  var A = Module.wildkinAudio;
  if (!A || !A.ctx) return;
  A.paused = !!paused;
  if (paused) A.ctx.suspend(); else A.ctx.resume();
});
// clang-format on

}  // namespace

namespace wk {

WebAudio::WebAudio() {
  wk_audio_init();
}

WebAudio::~WebAudio() {
  wk_audio_stop_all(1);
}

int WebAudio::Play(const AudioClip& clip, float volume, float pitch, bool loop) {
  const int voice = SilentAudio::Play(clip, volume, pitch, loop);
  // Voice 0 has nothing to play. A clip without channels or a rate keeps its voice number but
  // makes no sound.
  if (voice == 0 || clip.channels <= 0 || clip.sample_rate <= 0) return voice;
  // The clip's address names its buffer: clips never move, and ReleaseClips forgets the buffers
  // before any clip is freed.
  const int key = int(reinterpret_cast<uintptr_t>(&clip));
  wk_audio_play(voice, key, clip.samples.data(), clip.Frames(), clip.channels, clip.sample_rate,
                VoiceVolume(voice), VoicePitch(voice), loop ? 1 : 0);
  return voice;
}

void WebAudio::Stop(int voice) {
  SilentAudio::Stop(voice);
  wk_audio_stop(voice);
}

void WebAudio::StopAll() {
  SilentAudio::StopAll();
  wk_audio_stop_all(0);
}

void WebAudio::SetVolume(int voice, float volume) {
  SilentAudio::SetVolume(voice, volume);
  if (IsPlaying(voice)) wk_audio_set(voice, VoiceVolume(voice), -1);
}

void WebAudio::SetPitch(int voice, float pitch) {
  SilentAudio::SetPitch(voice, pitch);
  if (IsPlaying(voice)) wk_audio_set(voice, -1, VoicePitch(voice));
}

void WebAudio::SetListenerVolume(float volume) {
  SilentAudio::SetListenerVolume(volume);
  wk_audio_listener(ListenerVolume());
}

void WebAudio::PauseAll(bool paused) {
  SilentAudio::PauseAll(paused);
  wk_audio_pause(paused ? 1 : 0);
}

void WebAudio::ReleaseClips() {
  SilentAudio::ReleaseClips();
  // The buffers must go along with the clips: a later clip at the same address would otherwise
  // find the old buffer and play the wrong sound.
  wk_audio_stop_all(1);
}

}  // namespace wk
