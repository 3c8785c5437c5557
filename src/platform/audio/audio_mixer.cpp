#include "platform/audio/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/audio/synth.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/math/mathf.h"

namespace sl {

namespace {

using Samples = std::vector<float>;

// Volume glides take about 5 ms: fast enough to follow the game, slow enough not to click.
const float kGlide = 1.0f - std::exp(-1.0f / (0.005f * AudioMixer::kSampleRate));
constexpr float kSilent = 1e-4f;
// Below this playback rate a sound is frozen; holding one sample would only be a DC offset.
constexpr float kMinRate = 0.01f;

// Above the knee a loud moment is bent softly towards full scale instead of clipped flat; below
// it the mix is untouched.
constexpr float kKnee = 0.75f;
float Limit(float x) {
  const float a = std::fabs(x);
  if (a <= kKnee) return x;
  const float bent = kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee));
  return x < 0 ? -bent : bent;
}

struct Voice {
  std::uint64_t id = 0;
  const Samples* samples = nullptr;  // owned by the clip cache, which outlives every voice
  double position = 0;               // in samples
  float rate = 1;
  float gain = 0;    // follows target
  float target = 0;  // volume, without the master volume
  bool loop = false;
  bool releasing = false;  // fading out, then dropped
  bool oneShot = false;
};

// What the mixer remembers of one AudioSource between frames (main thread only).
struct Track {
  Ref<AudioSource> source;
  std::uint64_t mainVoice = 0;
  const Samples* mainSamples = nullptr;
  bool mainFinished = false;  // played to its end in the mix before the game's clock said so
  int playCount = 0;
  struct Shot {
    const AudioClip* clip;
    float remaining;
    std::uint64_t voice;
  };
  std::vector<Shot> shots;
};

}  // namespace

struct AudioMixer::Impl {
  Engine& engine;
  SDL_AudioDeviceID device = 0;
  bool audioInitialised = false;
  std::string problem;

  // Main thread only.
  std::map<std::pair<std::string, long>, std::unique_ptr<Samples>> clips;
  std::set<std::string> unknownReported;
  std::unordered_map<const AudioSource*, Track> tracks;
  std::uint64_t nextVoiceId = 1;

  // Shared with the device thread, under `lock`.
  mutable std::mutex lock;
  std::vector<Voice> voices;
  float master = 1;
  float masterGain = 1;           // follows master
  std::vector<float> masterRamp;  // per-sample master gain of the block being mixed

  explicit Impl(Engine& e) : engine(e) {}

  const Samples* Table(const AudioClip& clip) {
    const long ms = std::lround(std::max(0.001f, clip.length) * 1000.0f);
    auto key = std::make_pair(clip.name, ms);
    auto it = clips.find(key);
    if (it == clips.end()) {
      if (!audio::IsKnownClip(clip.name) && unknownReported.insert(clip.name).second)
        debug::Log("audio: no sound is made for clip '" + clip.name + "'; it plays silent");
      auto samples =
          std::make_unique<Samples>(audio::SynthesizeClip(clip.name, static_cast<float>(ms) / 1000.0f, kSampleRate));
      it = clips.emplace(std::move(key), std::move(samples)).first;
    }
    return it->second->empty() ? nullptr : it->second.get();
  }

  Voice* FindVoice(std::uint64_t id) {
    for (auto& v : voices)
      if (v.id == id) return &v;
    return nullptr;
  }

  void Release(std::uint64_t id) {
    if (Voice* v = FindVoice(id)) {
      v->releasing = true;
      v->target = 0;
    }
  }

  std::uint64_t Start(const Samples* samples, double positionSeconds, float rate, float gain, bool loop, bool oneShot) {
    if (voices.size() >= static_cast<std::size_t>(kMaxVoices)) {
      // Full: the oldest one-shot (or else the oldest sound) makes room.
      auto victim = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return v.oneShot; });
      voices.erase(victim != voices.end() ? victim : voices.begin());
    }
    Voice v;
    v.id = nextVoiceId++;
    v.samples = samples;
    v.position = std::max(0.0, positionSeconds) * kSampleRate;
    if (loop) v.position = std::fmod(v.position, static_cast<double>(samples->size()));
    v.rate = rate;
    v.target = gain;
    v.gain = gain;  // starts at once; a glide from zero would blunt every attack
    v.loop = loop;
    v.oneShot = oneShot;
    voices.push_back(v);
    return v.id;
  }

  void SyncSource(const AudioSource& src, Track& track) {
    const bool usable = src.IsActiveAndEnabled();
    const float rate = std::fabs(src.pitch);
    const float audible = rate < kMinRate ? 0.0f : 1.0f;
    const float volume = mathf::Clamp01(src.volume) * audible;

    // Pair this frame's one-shots with last frame's: survivors keep their order and only count
    // down; new ones are appended at the end.
    std::vector<Track::Shot> shots;
    int started = 0;
    std::size_t j = 0;
    for (const auto& shot : src.OneShots()) {
      const AudioClip* clip = shot.clip.get();
      while (j < track.shots.size() &&
             !(track.shots[j].clip == clip && shot.remaining <= track.shots[j].remaining + 1e-6f))
        ++j;
      if (j < track.shots.size()) {
        shots.push_back({clip, shot.remaining, track.shots[j].voice});
        ++j;
        continue;
      }
      ++started;
      std::uint64_t id = 0;
      if (usable && clip)
        if (const Samples* samples = Table(*clip))
          id = Start(samples, clip->length - shot.remaining, rate, mathf::Clamp01(shot.volume) * audible, false, true);
      shots.push_back({clip, shot.remaining, id});
    }
    const int playCalls = src.PlayCount() - track.playCount - started;
    track.playCount = src.PlayCount();

    for (const auto& shot : shots) {
      if (Voice* v = FindVoice(shot.voice)) {
        if (!usable) {
          Release(shot.voice);
        } else {
          v->rate = rate;
          if (rate < kMinRate) v->target = 0;
        }
      }
    }
    track.shots = std::move(shots);

    const bool wantsMain = usable && src.IsPlaying() && src.clip;
    const Samples* samples = wantsMain ? Table(*src.clip) : nullptr;
    if (playCalls > 0 || !samples || samples != track.mainSamples) track.mainFinished = false;
    if (track.mainVoice && (!samples || playCalls > 0 || samples != track.mainSamples)) {
      Release(track.mainVoice);
      track.mainVoice = 0;
    }
    if (samples && !track.mainVoice && !track.mainFinished)
      track.mainVoice = Start(samples, src.PlaybackTime(), rate, volume, src.loop, false);
    track.mainSamples = samples;
    if (Voice* v = FindVoice(track.mainVoice)) {
      v->rate = rate;
      v->target = volume;
      v->loop = src.loop;
    } else if (track.mainVoice) {
      // The mix ran out of clip a moment before the game's clock did: let it end there.
      track.mainVoice = 0;
      track.mainFinished = true;
    }
  }

  void Sync() {
    std::vector<AudioSource*> sources = engine.FindObjectsOfType<AudioSource>();
    std::lock_guard<std::mutex> guard(lock);
    master = mathf::Clamp01(engine.AudioVolume());
    std::set<const AudioSource*> seen;
    for (AudioSource* src : sources) {
      seen.insert(src);
      Track& track = tracks[src];
      if (track.source.Get() != src) track = Track{src, 0, nullptr, false, 0, {}};  // a new source at a reused address
      SyncSource(*src, track);
    }
    // Sources gone (destroyed, or their object switched off) fall silent.
    for (auto it = tracks.begin(); it != tracks.end();) {
      if (seen.count(it->first)) {
        ++it;
        continue;
      }
      Release(it->second.mainVoice);
      for (const auto& shot : it->second.shots) Release(shot.voice);
      it = tracks.erase(it);
    }
  }

  void Mix(float* out, int frames) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    std::lock_guard<std::mutex> guard(lock);
    float masterNow = masterGain;
    if (masterRamp.size() < static_cast<std::size_t>(frames)) masterRamp.resize(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
      masterRamp[static_cast<std::size_t>(i)] = masterNow += kGlide * (master - masterNow);
    masterGain = masterNow;

    for (auto& v : voices) {
      const Samples& s = *v.samples;
      const double size = static_cast<double>(s.size());
      bool ended = false;
      for (int i = 0; i < frames; ++i) {
        v.gain += kGlide * (v.target - v.gain);
        if (v.position >= size) {
          if (!v.loop) {
            ended = true;
            break;
          }
          v.position = std::fmod(v.position, size);
        }
        const auto k = static_cast<std::size_t>(v.position);
        const float frac = static_cast<float>(v.position - static_cast<double>(k));
        const std::size_t next = k + 1 < s.size() ? k + 1 : (v.loop ? 0 : k);
        const float sample = s[k] + (s[next] - s[k]) * frac;
        const float value = sample * v.gain * masterRamp[static_cast<std::size_t>(i)];
        out[2 * i] += value;
        out[2 * i + 1] += value;
        v.position += v.rate;
      }
      if (ended || (v.releasing && v.gain < kSilent)) v.samples = nullptr;
    }
    std::erase_if(voices, [](const Voice& v) { return v.samples == nullptr; });
    for (int i = 0; i < frames * 2; ++i) out[i] = Limit(out[i]);
  }
};

namespace {
void DeviceCallback(void* user, Uint8* stream, int bytes) {
  static_cast<AudioMixer*>(user)->Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}
}  // namespace

AudioMixer::AudioMixer(Engine& engine) : AudioMixer(engine, Options{}) {}

AudioMixer::AudioMixer(Engine& engine, Options options) : impl_(std::make_unique<Impl>(engine)) {
  if (!options.openDevice) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    impl_->problem = SDL_GetError();
    debug::Log("audio: no sound (" + impl_->problem + ")");
    return;
  }
  impl_->audioInitialised = true;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;  // ~21 ms: short enough for shift pops to feel tied to the key
  want.callback = DeviceCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants.
  impl_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (impl_->device == 0) {
    impl_->problem = SDL_GetError();
    debug::Log("audio: no sound (" + impl_->problem + ")");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    impl_->audioInitialised = false;
    return;
  }
  SDL_PauseAudioDevice(impl_->device, 0);
}

AudioMixer::~AudioMixer() {
  if (impl_->device) SDL_CloseAudioDevice(impl_->device);  // waits for a running callback
  if (impl_->audioInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioMixer::HasDevice() const { return impl_->device != 0; }
const std::string& AudioMixer::DeviceProblem() const { return impl_->problem; }

void AudioMixer::AfterUpdate() { impl_->Sync(); }

void AudioMixer::Render(float* out, int frames) {
  if (frames > 0) impl_->Mix(out, frames);
}

int AudioMixer::VoiceCount() const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return static_cast<int>(impl_->voices.size());
}

}  // namespace sl
