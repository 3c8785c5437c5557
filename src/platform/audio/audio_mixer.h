#pragma once
// AudioMixer: sounds every playing AudioSource through the sound device.
//
//   engine.AddSystem<AudioMixer>(engine);                      // windowed game: opens the device
//   engine.AddSystem<AudioMixer>(engine, AudioMixer::Options{.openDevice = false});  // silent
//
// Once a frame (AfterUpdate) the mixer reads every active, enabled AudioSource: its clip (made in
// code by name, see synth.h), volume, pitch (the playback rate) and loop flag, and its one-shots,
// and hands that to the mix under a short lock. The device's thread then mixes on its own;
// between frames the sounds keep playing at the rates last handed over. Volume and master volume
// changes glide over a few milliseconds so they never click; master volume 0 silences all.
//
// Without a sound device (none present, or a headless run that asks for none) the mixer still
// follows the sources, and Render() mixes on demand: tests call it directly.

#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace sl {

class AudioMixer : public EngineSystem {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kMaxVoices = 48;

  struct Options {
    bool openDevice = true;
  };

  explicit AudioMixer(Engine& engine);
  AudioMixer(Engine& engine, Options options);
  ~AudioMixer() override;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  /// True when a sound device is open; otherwise the game runs silent.
  bool HasDevice() const;
  /// Why no device is open ("" when one is, or none was asked for).
  const std::string& DeviceProblem() const;

  void AfterUpdate() override;

  /// Mixes the next `frames` stereo frames (interleaved left, right; -1..1) into `out`,
  /// bending peaks above 0.75 softly under full scale rather than clipping them,
  /// replacing its contents, and moves every voice on. Called by the device thread; call it
  /// directly only when there is no device.
  void Render(float* out, int frames);

  /// Sounds currently mixed (main clips and one-shots, fading ones included).
  int VoiceCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sl
