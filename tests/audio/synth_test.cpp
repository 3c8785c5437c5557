// Sounds made in code: every name gives a usable clip, loops have no seam, the engine tone's
// shape lets its pitch be heard (and measured) cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/synth.h"
#include "support/tone_level.h"

namespace sl::audio {
namespace {

// Checks the synthesiser on its raw samples, with no engine or mixer. SynthesizeClip is called by
// name with several lengths; the tests then look at level, length, the seam of loops, the ending
// of one-shots and how brightness moves through a clip. The mixer's pitch measurement counts zero
// crossings and so leans on the clean engine tone checked here.
constexpr int kRate = 48000;

TEST(Synth, EveryNamedClipIsAudibleFiniteAndAsLongAsAsked) {
  for (const char* name : {"engine", "screech", "boost", "shift", "crash", "click", "coin", "beep", "go", "Engine",
                           "perfect", "whoosh", "blowoff", "crowd"}) {
    ASSERT_TRUE(IsKnownClip(name)) << name;
    const auto s = SynthesizeClip(name, 0.75f, kRate);
    EXPECT_EQ(s.size(), static_cast<std::size_t>(0.75 * kRate)) << name;
    float peak = 0;
    for (float v : s) {
      // This must come before the peak: std::max(peak, NaN) keeps the old peak, so a NaN would
      // otherwise go unnoticed.
      ASSERT_TRUE(std::isfinite(v)) << name;
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.05f) << name;
    EXPECT_LE(peak, 1.0f) << name;
  }
  EXPECT_FALSE(IsKnownClip("warp drive"));
  EXPECT_TRUE(SynthesizeClip("warp drive", 1, kRate).empty());
  // A known name with length 0 still gives one sample, whereas an unknown name gives an empty
  // clip.
  EXPECT_EQ(SynthesizeClip("beep", 0, kRate).size(), 1u);
}

TEST(Synth, SustainedSoundsLoopWithoutAJump) {
  for (const char* name : {"engine", "screech", "crowd"}) {
    for (float length : {1.0f, 0.37f, 2.5f}) {
      const auto s = SynthesizeClip(name, length, kRate);
      float biggestStep = 0;
      for (std::size_t i = 1; i < s.size(); ++i) biggestStep = std::max(biggestStep, std::fabs(s[i] - s[i - 1]));
      // The step from the last sample back to the first may be at most 20 percent above the
      // largest step inside the clip.
      EXPECT_LE(std::fabs(s.front() - s.back()), biggestStep * 1.2f) << name << " " << length;
    }
  }
}

TEST(Synth, EngineToneCrossesZeroTwicePerCycle) {
  for (float length : {1.0f, 2.0f}) {
    const auto s = SynthesizeClip("engine", length, kRate);
    int crossings = 0;
    // This counts sign changes in both directions. Overtones strong enough to add crossings would
    // raise the count and spoil any pitch measured that way.
    for (std::size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    // One crossing may be gained or lost at the ends of the clip.
    EXPECT_NEAR(crossings, 2 * kEngineFundamentalHz * length, 1) << length;
  }
}

TEST(Synth, OneShotsEndInSilenceSoACutNeverClicks) {
  for (const char* name : {"boost", "shift", "crash", "click", "coin", "beep", "go", "perfect", "whoosh", "blowoff"})
    for (float length : {0.05f, 0.4f}) {
      const auto s = SynthesizeClip(name, length, kRate);
      // The ending has to fit the length asked for, so a fade of fixed length that overruns 0.05 s
      // would show here.
      EXPECT_LT(std::fabs(s.back()), 1e-3f) << name << " " << length;
    }
}

TEST(Synth, TheWhooshRisesTheBlowOffFallsAndTheChimeRingsAboveTheEngines) {
  // The level-weighted mean frequency of samples `from` up to `to`, so that two parts of one clip
  // can be compared for brightness.
  const auto centroid = [](const std::vector<float>& s, std::size_t from, std::size_t to) {
    double weighted = 0, total = 0;
    for (double f = 100; f <= 6000; f += 50) {
      const double level = testing::ToneLevel(s, f, kRate, from, to);
      weighted += f * level;
      total += level;
    }
    return weighted / total;
  };
  const auto whoosh = SynthesizeClip("whoosh", 0.8f, kRate);
  const std::size_t n = whoosh.size();
  // For 0.8 s this sets 0.4–0.72 s against 0.08–0.4 s. The outer tenths are left out, as the sound
  // is faint or fading there.
  EXPECT_GT(centroid(whoosh, n / 2, n * 9 / 10), centroid(whoosh, n / 10, n / 2) * 1.3);
  const auto blowOff = SynthesizeClip("blowoff", 0.5f, kRate);
  const std::size_t m = blowOff.size();
  // The last tenth is skipped because the clip fades to silence in it.
  EXPECT_LT(centroid(blowOff, m / 2, m * 9 / 10), centroid(blowOff, 0, m / 3) * 0.9);
  EXPECT_GT(centroid(blowOff, 0, m / 3), 1500) << "a hiss, above the engines";

  const auto chime = SynthesizeClip("perfect", 0.5f, kRate);
  // Its last note, and far above the highest engine note (400 Hz at pitch 2.4).
  EXPECT_NEAR(testing::DominantFrequency(chime, kRate, kRate / 10, kRate * 3 / 10, 500, 4000, 4), kPerfectCueHz, 2);
}

}  // namespace
}  // namespace sl::audio
