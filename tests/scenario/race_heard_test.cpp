// A whole race on the gameplay scene heard through the mixer, as a player at the keys hears it:
// the crowd and the idling engines through the countdown, the launch, the shifts with their
// chimes and boosts, to the line. The mix never clips, and the player's engine stays audible
// under every cue. With SL_RACE_WAV set, the race is also written there as a 16-bit WAV.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/synth.h"
#include "race/game_manager.h"
#include "race/race_sounds.h"
#include "race/trigger_system.h"
#include "scenario/scenario_support.h"
#include "support/tone_level.h"

namespace game {
namespace {

using sl::testing::Rms;
using sl::testing::ToneLevel;
using testing::ShippedContent;

constexpr int kRate = sl::AudioMixer::kSampleRate;

void WriteWav(const std::string& path, const std::vector<float>& mono) {
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(mono.size() * 2);
  out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(kRate), u32(kRate * 2),
      u16(2), u16(16), out.write("data", 4), u32(bytes);
  for (float v : mono)
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
}

struct Heard {
  std::vector<float> sound;
  std::size_t release = 0;
  std::vector<std::size_t> chimes;  // sample where each perfect-shift chime was asked for
  TimeSlip slip;
};

const Heard& RaceHeard() {
  static const Heard heard = [] {
    Heard h;
    HeadlessRace race(ShippedContent(), {.level = 3, .car = 6, .stopAtOutcome = true});
    sl::Engine& engine = race.GetEngine();
    auto& mixer = engine.AddSystem<sl::AudioMixer>(engine, sl::AudioMixer::Options{.openDevice = false});
    auto driver = MakeDriver(DriverKind::perfect);
    int cues = 0;
    bool released = false;
    std::vector<float> stereo;
    h.slip = race.Run(*driver, [&](HeadlessRace& r) {
      const int frames = static_cast<int>(std::lround(r.GetEngine().Time().deltaTime * kRate));
      stereo.resize(static_cast<std::size_t>(frames) * 2);
      mixer.Render(stereo.data(), frames);
      for (int i = 0; i < frames; ++i) h.sound.push_back(stereo[static_cast<std::size_t>(2 * i)]);
      const GameManager* gm = r.Race();
      if (!gm) return;
      if (!released && TriggerSystem::Timer) released = true, h.release = h.sound.size();
      if (const RaceSounds* s = gm->raceSounds.Get(); s && s->perfectCues > cues) {
        cues = s->perfectCues;
        h.chimes.push_back(h.sound.size());
      }
    });
    if (const char* wav = std::getenv("SL_RACE_WAV")) WriteWav(wav, h.sound);
    return h;
  }();
  return heard;
}

// The level under 400 Hz (two one-pole low-passes), where the engines sing.
double LowBand(const std::vector<float>& s, std::size_t from, std::size_t to) {
  const double a = 1 - std::exp(-6.283185307179586 * 400 / kRate);
  double y1 = 0, y2 = 0, sum = 0;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) {
    y1 += a * (s[i] - y1);
    y2 += a * (y1 - y2);
    sum += y2 * y2;
  }
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

TEST(RaceHeard, TheMixNeverClipsAndTheEnginesStayAudibleUnderTheChimes) {
  const Heard& h = RaceHeard();
  ASSERT_EQ(h.slip.shifts.size(), 4u);
  ASSERT_TRUE(h.slip.perfectLaunch);
  ASSERT_GT(h.release, static_cast<std::size_t>(kRate));
  float peak = 0;
  std::size_t overKnee = 0;
  for (float v : h.sound) {
    peak = std::max(peak, std::fabs(v));
    overKnee += std::fabs(v) > 0.75f;
  }
  EXPECT_LT(peak, 0.999f);
  // The soft limiter above 0.75 is a safety net, not how the race is mixed.
  EXPECT_LT(static_cast<double>(overKnee), 0.005 * static_cast<double>(h.sound.size()));
  // Waiting at the line: the crowd, the idling engines and the countdown's beeps are heard.
  EXPECT_GT(Rms(h.sound, 0, h.release), 0.05);

  // A chime for every perfect shift of the perfect driver, and the engines under each one at
  // least as loud as the chime's note.
  std::size_t perfect = 0;
  for (const ShiftRecord& s : h.slip.shifts) perfect += s.judgement == "perfect";
  ASSERT_EQ(h.chimes.size(), perfect);
  for (std::size_t c : h.chimes) {
    SCOPED_TRACE("chime at " + std::to_string(static_cast<double>(c) / kRate) + " s");
    const double chime = ToneLevel(h.sound, sl::audio::kPerfectCueHz, kRate, c, c + kRate * 3 / 10);
    EXPECT_GT(chime, 0.05);
    EXPECT_GT(LowBand(h.sound, c, c + kRate * 3 / 10), chime);
  }
}

}  // namespace
}  // namespace game
