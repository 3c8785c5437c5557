// A car's engine voice: its name carries it to the synthesiser, its note is the strongest
// frequency and follows the playback rate, voices sound unlike each other, and the load layer
// brightens the tone without touching its note.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/engine_tone.h"
#include "platform/audio/synth.h"
#include "platform/core/engine_voice.h"
#include "platform/core/headless.h"
#include "platform/core/presentation.h"
#include "support/tone_level.h"

namespace sl {
namespace {

using testing::DominantFrequency;
using testing::ToneLevel;

// Turns EngineVoice descriptions into samples and measures what frequencies they hold. A voice
// travels as a clip name: EngineClipName packs it, SynthesizeClip reads the name back into sound,
// and EngineNoteHz gives the note that the measurements are held against. Profile, Distance and
// Centroid boil a clip down to numbers, so two timbres can be compared without fixing exact
// samples. The last test plays a voice through a source and the mixer, where a frame must run
// before rendering so that a new pitch is picked up.
constexpr int kRate = AudioMixer::kSampleRate;
const EngineVoice kFour{.cylinders = 4, .note = 100, .roughness = 0.2f, .bite = 0.45f};
const EngineVoice kEight{.cylinders = 8, .note = 72, .roughness = 0.65f, .bite = 0.7f};

// Levels of the first `harmonics` multiples of a tenth of `hz` (covers the burble below the
// note too), normalised to sum 1: a coarse picture of the timbre.
std::vector<double> Profile(const std::vector<float>& s, double hz, int harmonics) {
  // Step h = 10 is `hz` itself, so with hz = 100 and 40 steps the picture runs from 10 Hz to 400
  // Hz. Dividing by the sum takes loudness out of the comparison; a silent clip has no sum to
  // divide by, so the input must sound.
  std::vector<double> p;
  double sum = 0;
  for (int h = 1; h <= harmonics; ++h) {
    p.push_back(ToneLevel(s, hz * h / 10, kRate, 0, s.size()));
    sum += p.back();
  }
  for (double& v : p) v /= sum;
  return p;
}

// Two profiles that each sum to 1 give 0 when they are alike and 2 when they share no frequency.
// `b` must be at least as long as `a`, because the loop runs over the length of `a`.
double Distance(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d += std::fabs(a[i] - b[i]);
  return d;
}

// Level-weighted mean frequency between 20 Hz and 3 kHz.
double Centroid(const std::vector<float>& s) {
  double weighted = 0, total = 0;
  // This makes 597 measurements, each over the whole clip, so long clips are slow to judge.
  for (double f = 20; f <= 3000; f += 5) {
    const double level = ToneLevel(s, f, kRate, 0, s.size());
    weighted += f * level;
    total += level;
  }
  return weighted / total;
}

TEST(EngineVoice, NamesCarryTheVoiceAndAnythingElseIsRefused) {
  for (bool layer : {false, true}) {
    const std::string name = EngineClipName(kEight, layer);
    const auto back = ParseEngineClipName(name);
    ASSERT_TRUE(back.has_value()) << name;
    EXPECT_EQ(back->loadLayer, layer);
    EXPECT_EQ(back->voice.cylinders, 8);
    EXPECT_FLOAT_EQ(back->voice.note, 72);
    // Roughness and bite pass through text on the way, so they are compared with room for
    // rounding.
    EXPECT_NEAR(back->voice.roughness, 0.65f, 1e-3f);
    EXPECT_NEAR(back->voice.bite, 0.7f, 1e-3f);
    EXPECT_TRUE(audio::IsKnownClip(name));
  }
  // Each entry breaks the format in one way: no parameters, an empty list, a missing bite, zero or
  // fractional cylinders, a note or roughness out of range, an unknown layer, a stray character
  // after a number, and an unknown key.
  for (const char* bad :
       {"engine", "engine:", "engine:cylinders=4,note=90,roughness=0.3",
        "engine:cylinders=0,note=90,roughness=0.3,bite=0.5", "engine:cylinders=4.5,note=90,roughness=0.3,bite=0.5",
        "engine:cylinders=4,note=9000,roughness=0.3,bite=0.5", "engine:cylinders=4,note=90,roughness=2,bite=0.5",
        "engine:cylinders=4,note=90,roughness=0.3,bite=0.5,layer=idle",
        "engine:cylinders=4,note=90x,roughness=0.3,bite=0.5",
        "engine:cylinders=4,note=90,roughness=0.3,bite=0.5,volume=1"})
    EXPECT_FALSE(ParseEngineClipName(bad).has_value()) << bad;
}

TEST(EngineVoice, TheNoteIsTheStrongestFrequencyAndLoopsWithoutAJump) {
  for (const EngineVoice& v : {kFour, kEight, EngineVoice{.cylinders = 3, .note = 84, .roughness = 0.45f},
                               EngineVoice{.cylinders = 12, .note = 118, .roughness = 0.1f}}) {
    const auto s = audio::SynthesizeClip(EngineClipName(v), 2, kRate);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(2 * kRate));
    // The note that sounds may differ a little from the one asked for, here by at most 2 percent
    // (1.44 Hz for a note of 72). The measured peak is then held to the sounding note, within 0.2
    // Hz.
    const double note = audio::EngineNoteHz(v, 2, kRate);
    EXPECT_NEAR(note, v.note, v.note * 0.02) << v.cylinders;
    EXPECT_NEAR(DominantFrequency(s, kRate, 0, s.size(), 20, 1000, 2), note, 0.2) << v.cylinders;
    for (bool layer : {false, true}) {
      // At 1.3 s most of these notes do not fit a whole number of cycles: 72 Hz would give 93.6. A
      // clip cut off at the plain note would jump where it repeats.
      const auto loop = audio::SynthesizeClip(EngineClipName(v, layer), 1.3f, kRate);
      float biggestStep = 0;
      for (std::size_t i = 1; i < loop.size(); ++i)
        biggestStep = std::max(biggestStep, std::fabs(loop[i] - loop[i - 1]));
      // When the clip loops, the last sample is followed by the first, so that step may be hardly
      // larger than the steps inside the clip.
      EXPECT_LE(std::fabs(loop.front() - loop.back()), biggestStep * 1.2f) << v.cylinders << " layer " << layer;
    }
  }
}

TEST(EngineVoice, VoicesDifferAndTheLoadLayerBrightensWithoutMovingTheNote) {
  const auto four = audio::SynthesizeClip(EngineClipName(kFour), 2, kRate);
  const auto eight = audio::SynthesizeClip(EngineClipName(kEight), 2, kRate);
  // The same note on both, so only the timbre can tell them apart.
  EngineVoice eightAtFour = kEight;
  eightAtFour.note = kFour.note;
  const auto eightSameNote = audio::SynthesizeClip(EngineClipName(eightAtFour), 2, kRate);
  const double note = audio::EngineNoteHz(kFour, 2, kRate);
  // Profile places its measuring points by the note, so both clips must sound the same one or the
  // distance would show pitch instead of timbre.
  ASSERT_NEAR(audio::EngineNoteHz(eightAtFour, 2, kRate), note, 1e-9);
  // Over a sixth of the level sits in the eight's other frequencies.
  EXPECT_GT(Distance(Profile(four, note, 40), Profile(eightSameNote, note, 40)), 0.15);
  // The notes asked for lie 28 Hz apart; even if both moved 2 percent towards each other, more
  // than 24 Hz would remain.
  EXPECT_GT(std::fabs(audio::EngineNoteHz(kEight, 2, kRate) - note), 20);
  EXPECT_GT(std::fabs(Centroid(four) - Centroid(eight)), 20);

  for (const EngineVoice& v : {kFour, kEight}) {
    const auto base = audio::SynthesizeClip(EngineClipName(v), 2, kRate);
    const auto layer = audio::SynthesizeClip(EngineClipName(v, true), 2, kRate);
    std::vector<float> full(base.size());
    // Adding sample by sample stands for both layers playing in step at full load. It relies on
    // the two clips having the same length.
    for (std::size_t i = 0; i < base.size(); ++i) full[i] = base[i] + layer[i];
    const double f = audio::EngineNoteHz(v, 2, kRate);
    EXPECT_GT(Centroid(full), Centroid(base) * 1.3) << v.cylinders;
    // The layer adds nothing at the note, so its phase against the tone cannot thin the note.
    EXPECT_LT(ToneLevel(layer, f, kRate, 0, layer.size()), 0.05 * ToneLevel(base, f, kRate, 0, base.size()));
    EXPECT_NEAR(DominantFrequency(full, kRate, 0, full.size(), 20, 1000, 2), f, 0.2) << v.cylinders;
  }
}

TEST(EngineVoice, ThroughTheMixerTheNoteFollowsThePitch) {
  HeadlessRuntime run;
  Engine& engine = run.GetEngine();
  // With no device open, no audio thread consumes sound, and the Render calls below decide exactly
  // what is heard.
  AudioMixer& mixer = engine.AddSystem<AudioMixer>(engine, AudioMixer::Options{.openDevice = false});
  auto* tone = engine.CreateObject("engine")->AddComponent<AudioSource>();
  tone->clip = MakeClip(EngineClipName(kEight), 2);
  tone->loop = true;
  tone->Play();
  const double note = audio::EngineNoteHz(kEight, 2, kRate);
  // The pitch rises and then drops back to 0.9, so a mixer that only followed upward changes would
  // fail.
  for (float pitch : {0.6f, 1.0f, 1.8f, 2.4f, 0.9f}) {
    tone->pitch = pitch;
    run.RunFrames(1);
    std::vector<float> stereo(static_cast<std::size_t>(0.3 * kRate) * 2);
    mixer.Render(stereo.data(), static_cast<int>(stereo.size() / 2));
    std::vector<float> left(stereo.size() / 2);
    // Render writes left and right samples in turn, so the left channel sits at the even places.
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    EXPECT_NEAR(DominantFrequency(left, kRate, 0, left.size(), 20, 1000), note * pitch, note * pitch * 0.01)
        << "pitch " << pitch;
  }
}

}  // namespace
}  // namespace sl
