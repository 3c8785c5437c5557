// The race heard through the mixer: the chime of a perfect shift (and of no other), the engine's
// note falling at each upshift on a real car, the crowd at the line and the tyres at the launch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/engine_tone.h"
#include "platform/audio/synth.h"
#include "platform/core/engine_voice.h"
#include "race/race_fixture.h"
#include "race/race_sounds.h"
#include "support/tone_level.h"
#include "vehicle/cars/car_factory.h"
#include "vehicle/gearbox_transmission.h"

namespace game {
namespace {

using sl::testing::DominantFrequency;
using sl::testing::Rms;
using sl::testing::ToneLevel;
using testing::RaceFixture;

constexpr int kRate = sl::AudioMixer::kSampleRate;

// A race scene with the race's sounds and a mixer that renders as the game runs.
struct Listener {
  RaceFixture& f;
  sl::AudioMixer& mixer;
  RaceSounds* sounds;
  std::vector<float> heard;  // left channel, since the listener was made

  explicit Listener(RaceFixture& fixture)
      : f(fixture),
        mixer(f.engine.AddSystem<sl::AudioMixer>(f.engine, sl::AudioMixer::Options{.openDevice = false})),
        sounds(BuildRaceSounds(f.engine)) {
    f.gm->raceSounds = sounds;
  }
  // Runs frames, mixing each frame's worth of sound after it.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      f.RunFrames(1);
      Mix(f.engine.Time().deltaTime);
    }
  }
  void Mix(double seconds) {
    const int frames = static_cast<int>(seconds * kRate + 0.5);
    std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
    mixer.Render(stereo.data(), frames);
    for (int i = 0; i < frames; ++i) heard.push_back(stereo[static_cast<std::size_t>(2 * i)]);
  }
  std::size_t Now() const { return heard.size(); }
};

TEST(RaceSound, OnlyAPerfectShiftRingsTheChime) {
  // The chime alone, as loud as the race plays it, over the same stretch.
  const auto alone = sl::audio::SynthesizeClip("perfect", 0.5f, kRate);
  const double chimeAtFull = ToneLevel(alone, sl::audio::kPerfectCueHz, kRate, 0, kRate * 2 / 5);
  struct Case {
    float pitch;  // the band is 0.7 .. 0.85, bounds included
    bool rings;
  } cases[] = {{0.4f, false}, {0.69f, false}, {0.7f, true},  {0.78f, true},
               {0.85f, true}, {0.86f, false}, {0.97f, false}};
  for (const Case& c : cases) {
    RaceFixture f;
    f.Build();
    Listener ear(f);
    const double chime = chimeAtFull * ear.sounds->cueVolume;
    ASSERT_GT(chime, 0.02);
    f.StartRace();
    ear.Frames(60);  // the crowd has faded
    f.SetPitch(c.pitch);
    ear.Frames(1);
    const std::size_t shift = ear.Now();
    f.gm->GearUp();
    ear.Frames(8);
    const double level = ToneLevel(ear.heard, sl::audio::kPerfectCueHz, kRate, shift, shift + kRate * 2 / 5);
    if (c.rings)
      EXPECT_GT(level, 0.5 * chime) << "pitch " << c.pitch;
    else
      EXPECT_LT(level, 0.02 * chime) << "pitch " << c.pitch;
    EXPECT_EQ(ear.sounds->perfectCues, c.rings ? 1 : 0) << "pitch " << c.pitch;
  }
}

using testing::Cars;
using testing::PlayerCar;

// Both second differences: a steep high-pass (×0.04 at 1.5 kHz, ×0.0002 at 100 Hz) that leaves
// the crowd's voices and drops the engine's low note.
double HighBand(const std::vector<float>& s, std::size_t from, std::size_t to) {
  std::vector<float> d;
  for (std::size_t i = std::max<std::size_t>(from, 2); i < std::min(to, s.size()); ++i)
    d.push_back(s[i] - 2 * s[i - 1] + s[i - 2]);
  return Rms(d, 0, d.size());
}

// The tyres' squeal: the level through a band-pass around 1.15 kHz (Q 3), whose width takes in
// the squeal's wobble.
double Squeal(const std::vector<float>& s, std::size_t from, std::size_t to) {
  const double w = 6.283185307179586 * 1150 / kRate, alpha = std::sin(w) / (2 * 3);
  const double a0 = 1 + alpha, b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0, sum = 0;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) {
    const double y = b0 * s[i] + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = s[i], y2 = y1, y1 = y;
    sum += y * y;
  }
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

// A real car from the data on the fixture's road, one physics step a frame, heard throughout.
struct RealRace {
  RaceFixture f{0.02f};
  std::unique_ptr<Listener> ear;
  const CarSpec& spec;
  explicit RealRace(const CarSpec& car) : spec(car) {
    f.Build({.level = 3, .opponentSlots = 0, .physics = true, .cars = {PlayerCar(spec)}});
    f.gm->Start_Acc = true;
    ear = std::make_unique<Listener>(f);
  }
  // Runs (and hears) the countdown up to the release of the cars.
  void ToTheStart() {
    while (!TriggerSystem::Timer) ear->Frames(1);
  }
};

TEST(RaceSound, TheNoteFallsAtEachUpshiftAndFollowsTheRevs) {
  RealRace race(Cars()[0]);
  race.ToTheStart();
  RaceFixture& f = race.f;
  Listener& ear = *race.ear;
  const sl::AudioSource* tone = f.motor->snd.Get();
  ASSERT_NE(tone, nullptr);
  const EngineSoundSpec& v = race.spec.sound;
  const double note = sl::audio::EngineNoteHz({v.cylinders, v.note, v.roughness, v.bite}, 2, kRate);
  auto* box = f.car->GetComponentInChildren<GearboxTransmission>(true);

  struct Moment {
    std::size_t at;  // sample
    float pitch, revs;
    int gear;
  };
  std::vector<Moment> moments;
  std::vector<std::size_t> shifts;  // frame index of each accepted gear-up
  int whooshes = 0;                 // frames with a whoosh sounding on the boost
  f.ui->Btn_Accelerate_Down(nullptr);
  while ((shifts.size() < 4 || moments.size() - shifts.back() < 30) && moments.size() < 1500) {
    // Shift in the perfect band, as a player does; a gear-up is judged on the latest frame's revs.
    if (f.inputs->Curren_Shift_Value >= 0.75f && (shifts.empty() || moments.size() - shifts.back() > 30)) {
      f.gm->GearUp();
      shifts.push_back(moments.size());
    }
    ear.Frames(1);
    moments.push_back({ear.Now(), tone->pitch, f.motor->targetPitch, box->currentGear});
    if (const sl::AudioSource* boost = f.motor->boostSnd.Get())
      for (const auto& shot : boost->OneShots()) whooshes += shot.clip && shot.clip->name == "whoosh";
  }
  ASSERT_EQ(shifts.size(), 4u);
  EXPECT_GT(whooshes, 0) << "the perfect shifts' boosts whoosh";

  // What is heard over the 0.1 s before a frame, and the source's pitch over those frames.
  const std::size_t window = kRate / 10;
  const auto heard = [&](std::size_t frame) {
    const std::size_t end = moments[frame].at;
    return DominantFrequency(ear.heard, kRate, end - window, end, 70, 320);
  };
  const auto pitchOver = [&](std::size_t frame) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = frame; i > 0 && moments[frame].at - moments[i].at < window; --i, ++n) sum += moments[i].pitch;
    return sum / n;
  };
  for (std::size_t k = 0; k < shifts.size(); ++k) {
    SCOPED_TRACE("gear-up " + std::to_string(k + 1));
    const std::size_t before = shifts[k] - 1;  // the frame before the press
    const std::size_t after = shifts[k] + 15;  // 0.3 s on, in the new gear
    ASSERT_LT(after, moments.size());
    EXPECT_EQ(moments[after].gear, moments[before].gear + 1);
    EXPECT_LT(moments[after].revs, moments[before].revs * 0.9f) << "the revs fall";
    const double up = heard(before), down = heard(after);
    EXPECT_LT(down, up * 0.92) << "the note falls: " << up << " Hz, then " << down << " Hz";
    // Both follow the revs: the car's note times the pitch the revs gave the tone.
    EXPECT_NEAR(up, note * pitchOver(before), note * pitchOver(before) * 0.025);
    EXPECT_NEAR(down, note * pitchOver(after), note * pitchOver(after) * 0.025);
  }
}

TEST(RaceSound, TheCrowdWaitsAtTheLineAndTheTyresBiteAtALaunchOnTheGas) {
  const auto crowdAlone = sl::audio::SynthesizeClip("crowd", 3, kRate);
  const double crowdAtFull = HighBand(crowdAlone, 0, crowdAlone.size());
  double squeal[2] = {0, 0};  // in the 0.3 s after the release: off, on the gas
  for (bool gas : {true, false}) {
    SCOPED_TRACE(gas ? "on the gas" : "off the gas");
    RealRace race(Cars()[0]);
    Listener& ear = *race.ear;
    const double crowd = crowdAtFull * ear.sounds->crowdVolume;
    race.ToTheStart();
    const std::size_t release = ear.Now();
    // The last second before the release: the crowd is what is heard up there.
    EXPECT_NEAR(HighBand(ear.heard, release - kRate, release), crowd, crowd * 0.3);

    if (gas) race.f.ui->Btn_Accelerate_Down(nullptr);
    ear.Frames(100);  // 2 s
    squeal[gas] = Squeal(ear.heard, release, release + kRate * 3 / 10);
    if (gas) {
      const double later = Squeal(ear.heard, release + kRate * 17 / 10, release + kRate * 2);
      EXPECT_GT(squeal[gas], later * 3) << "the squeal dies away";
    }
    EXPECT_FALSE(ear.sounds->tyres->IsPlaying());
    ear.Frames(50);
    EXPECT_FALSE(ear.sounds->crowd->IsPlaying()) << "the crowd has faded";
  }
  // Off the gas only the fading crowd is heard around 1.15 kHz.
  EXPECT_GT(squeal[1], squeal[0] * 2.5) << "wheels that pull squeal, wheels that do not stay quiet";
}

}  // namespace
}  // namespace game
