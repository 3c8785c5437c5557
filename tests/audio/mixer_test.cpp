// The mixer, driven offline: sources are mixed by calling Render() directly, with no device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/synth.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/core/presentation.h"

namespace sl {
namespace {

// Plays sources through the mixer and judges the rendered samples by peak, frequency and voice
// count. Source starts a clip on a new object; Listen then runs one game frame, in which the mixer
// reads the sources, and renders the sound that follows. Changes to a source are therefore made
// before Listen, and checks of VoiceCount after a bare RunFrames see voices that have not been
// rendered any further. The last test leaves the fixture aside and lets the mixer open a device
// through SDL.
constexpr int kRate = AudioMixer::kSampleRate;

// The members depend on their order: the engine comes from `run`, and the mixer is added to that
// engine. GoogleTest builds a new fixture for each test, so no voices carry over.
class Mix : public ::testing::Test {
 protected:
  HeadlessRuntime run;
  Engine& engine = run.GetEngine();
  AudioMixer& mixer = engine.AddSystem<AudioMixer>(engine, AudioMixer::Options{.openDevice = false});

  AudioSource* Source(const std::string& clip, float length, bool loop) {
    GameObject* o = engine.CreateObject("speaker");
    auto* s = o->AddComponent<AudioSource>();
    s->clip = MakeClip(clip, length);
    s->loop = loop;
    s->Play();
    return s;
  }
  // One game frame (the mixer reads the sources), then `seconds` of sound, left channel.
  std::vector<float> Listen(double seconds) {
    run.RunFrames(1);
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
    mixer.Render(stereo.data(), frames);
    std::vector<float> left(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      left[static_cast<std::size_t>(i)] = stereo[static_cast<std::size_t>(2 * i)];
      // Both channels must be equal to the bit, which is why the tests can judge the left one
      // alone.
      EXPECT_EQ(stereo[static_cast<std::size_t>(2 * i)], stereo[static_cast<std::size_t>(2 * i + 1)]);
    }
    return left;
  }
  // A start beyond the end of the samples looks at nothing and returns 0. A check for silence
  // therefore has to listen for longer than `fromSeconds`, or it passes without testing anything.
  static float Peak(const std::vector<float>& s, double fromSeconds = 0) {
    float p = 0;
    for (std::size_t i = static_cast<std::size_t>(fromSeconds * kRate); i < s.size(); ++i)
      p = std::max(p, std::fabs(s[i]));
    return p;
  }
  // Cycles per second from the upward zero crossings after `fromSeconds`, timed to a fraction
  // of a sample.
  static double Frequency(const std::vector<float>& s, double fromSeconds) {
    // Crossing times are never negative, so -1 can mark that none has been found yet.
    double firstAt = -1, lastAt = -1;
    int crossings = 0;
    for (std::size_t i = static_cast<std::size_t>(fromSeconds * kRate) + 1; i < s.size(); ++i) {
      if (!(s[i - 1] < 0 && s[i] >= 0)) continue;
      // A straight line between the two samples gives the moment of crossing: from -0.1 to 0.3 it
      // lies 0.25 of a sample after i - 1.
      const double at = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (firstAt < 0) firstAt = at;
      lastAt = at;
      ++crossings;
    }
    // Crossings enclose one cycle fewer than their number: 11 of them spread over 4800 samples
    // (0.1 s at 48 kHz) give 10 / 0.1 = 100 Hz. Fewer than two enclose no cycle, and the answer is
    // 0.
    return crossings > 1 ? (crossings - 1) / ((lastAt - firstAt) / kRate) : 0;
  }
};

TEST_F(Mix, EngineToneFollowsPitch) {
  AudioSource* engineSound = Source("engine", 1, true);
  for (float pitch : {1.0f, 0.5f, 1.7f, 3.0f, 1.0f}) {
    engineSound->pitch = pitch;
    const auto s = Listen(0.6);
    // The first 0.1 s is left out, so a glide from the previous pitch does not blur the
    // measurement.
    EXPECT_NEAR(Frequency(s, 0.1), audio::kEngineFundamentalHz * pitch, audio::kEngineFundamentalHz * pitch * 0.005)
        << "pitch " << pitch;
  }
}

TEST_F(Mix, LoudSumsAreBentUnderFullScaleAndQuietOnesLeftAlone) {
  AudioSource* one = Source("engine", 1, true);
  const auto single = Listen(0.3);
  const auto clip = audio::SynthesizeClip("engine", 1, kRate);
  // One tone (peak 0.42) passes unchanged.
  EXPECT_NEAR(Peak(single), Peak(clip), 1e-4f);
  // Starting the first tone over puts it in step with the two new ones, so that their peaks fall
  // together.
  one->Play();
  // Three tones in step would sum to a peak of 1.26.
  for (int k = 0; k < 2; ++k) Source("engine", 1, true);
  const auto loud = Listen(0.3);
  std::size_t atFullScale = 0;
  // Each comparison adds 0 or 1, which counts the samples that reach full scale.
  for (float v : loud) atFullScale += std::fabs(v) >= 0.999f;
  EXPECT_EQ(atFullScale, 0u);
  EXPECT_GT(Peak(loud), 0.9f) << "loud stays loud";
}

TEST_F(Mix, VolumeAndMasterVolumeScaleTheAmplitude) {
  AudioSource* engineSound = Source("engine", 1, true);
  const float reference = Peak(Listen(0.3), 0.05);
  // The checks below scale with the reference, so a near-silent one would let them pass without
  // proving much.
  ASSERT_GT(reference, 0.2f);
  struct Case {
    float volume, master;
  };
  // Full volume comes again after the quiet cases, which shows that the factors are applied afresh
  // and do not pile up.
  for (const auto& c : {Case{0.5f, 1}, Case{0.25f, 1}, Case{1, 0.5f}, Case{0.5f, 0.5f}, Case{1, 1}, Case{1, 0}}) {
    engineSound->volume = c.volume;
    engine.SetAudioVolume(c.master);
    Listen(0.05);  // volume changes glide over a few milliseconds
    const float peak = Peak(Listen(0.3));
    EXPECT_NEAR(peak, reference * c.volume * c.master, reference * 0.02f) << c.volume << " x " << c.master;
  }
}

TEST_F(Mix, ClipsEndStopAndRestartAsTheirSourcesSay) {
  AudioSource* beep = Source("beep", 0.2f, false);
  const auto s = Listen(0.35);
  EXPECT_GT(Peak(s), 0.2f);
  // The beep lasts 0.2 s of the 0.35 s heard, so from 0.21 s on there must be silence.
  EXPECT_LT(Peak(s, 0.21), 1e-6f);  // the clip is over
  EXPECT_EQ(mixer.VoiceCount(), 0);

  AudioSource* hum = Source("engine", 1, true);
  EXPECT_GT(Peak(Listen(0.1)), 0.2f);
  hum->Stop();
  const auto stopped = Listen(0.1);
  // A stopped voice fades out instead of being cut, so silence is asked for only from 0.05 s on.
  EXPECT_LT(Peak(stopped, 0.05), 1e-3f);
  EXPECT_EQ(mixer.VoiceCount(), 0);

  // Play() again on a playing source starts it over: a fresh voice while the old one fades.
  beep->Play();
  Listen(0.05);
  beep->Play();
  // This runs a frame without rendering, so the fade of the old voice has not advanced and both
  // voices are still counted.
  run.RunFrames(1);
  EXPECT_EQ(mixer.VoiceCount(), 2);

  engine.Destroy(&hum->gameObject);
  engine.Destroy(&beep->gameObject);
  // The restarted beep would have sounded for 0.2 s, twice as long as this stretch. Silence in the
  // next one shows that its voice ended with its object.
  Listen(0.1);
  EXPECT_LT(Peak(Listen(0.05)), 1e-6f);
}

TEST_F(Mix, OneShotsPlayOverTheMainClipAndEndByThemselves) {
  AudioSource* src = Source("engine", 1, true);
  EXPECT_EQ(Listen(0.05).size(), 2400u);
  src->PlayOneShot(MakeClip("coin", 0.3f), 0.8f);
  src->PlayOneShot(MakeClip("click", 0.05f));
  run.RunFrames(1);
  // The loop and the two shots each have a voice of their own.
  EXPECT_EQ(mixer.VoiceCount(), 3);
  src->Stop();  // the main clip goes; the shots play on
  const auto s = Listen(0.4);
  // By 0.1 s the 0.05 s click is over and the stopped loop has faded, so what is left is the 0.3 s
  // coin.
  EXPECT_GT(Peak(s, 0.1), 0.05f);
  EXPECT_LT(Peak(s, 0.31), 1e-6f);
  EXPECT_EQ(mixer.VoiceCount(), 0);
  // Shots already handed over are not started again on later frames.
  run.RunFrames(3);
  EXPECT_EQ(mixer.VoiceCount(), 0);
  // A shot takes the source's volume at the time it is played.
  src->volume = 0;
  src->PlayOneShot(MakeClip("coin", 0.3f));
  EXPECT_LT(Peak(Listen(0.2)), 1e-6f);
}

TEST_F(Mix, UnknownClipsPlaySilentAndAreReportedOnce) {
  debug::SetEchoToStderr(false);
  debug::LogCapture log;
  // Two sources ask for the same unknown name, yet the log may name it once.
  Source("warp drive", 1, true);
  Source("warp drive", 1, true);
  EXPECT_LT(Peak(Listen(0.1)), 1e-6f);
  EXPECT_EQ(mixer.VoiceCount(), 0);
  EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                          [](const std::string& l) { return l.find("'warp drive'") != std::string::npos; }),
            1);
  debug::SetEchoToStderr(true);
}

TEST(Device, OpensWhenThereIsOneAndRunsSilentWhenThereIsNone) {
  struct Case {
    const char* driver;
    bool device;
  };
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  // The text is copied because the pointer from getenv may no longer be valid after setenv changes
  // the variable.
  const std::string before = saved ? saved : "";
  debug::SetEchoToStderr(false);
  for (const auto& c : {Case{"dummy", true}, Case{"no-such-driver", false}}) {
    // The driver has to be chosen before the mixer is added, since that is when it tries to open
    // the device.
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    HeadlessRuntime run;
    Engine& engine = run.GetEngine();
    auto& mixer = engine.AddSystem<AudioMixer>(engine);
    EXPECT_EQ(mixer.HasDevice(), c.device) << c.driver;
    EXPECT_EQ(mixer.DeviceProblem().empty(), c.device) << c.driver;
    auto* s = engine.CreateObject("speaker")->AddComponent<AudioSource>();
    s->clip = MakeClip("engine", 1);
    s->loop = true;
    s->Play();
    run.RunFrames(10);  // the device thread mixes meanwhile
    // The looping voice is held even without a device, so game code need not care whether there is
    // one.
    EXPECT_GE(mixer.VoiceCount(), 1) << c.driver;
  }
  debug::SetEchoToStderr(true);
  // A variable that was not set before is removed again, as an empty value is not the same as
  // none.
  if (saved)
    setenv("SDL_AUDIODRIVER", before.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace sl
