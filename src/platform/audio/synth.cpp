/*
 * Renders clips by name as samples computed from formulas. SynthesizeClip offers the name to the
 * engine voice parser first, then looks it up in a table that pairs names with functions filling a
 * buffer, and last closes the loop or fades the end and clamps the result. The functions keep
 * nothing between calls: noise seeds are fixed and filters start from zero, so the same name,
 * length and rate give the same samples. Within a call they must write the samples in order,
 * because noise, filters and running phases carry over from one sample to the next.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/audio/engine_tone.h"
#include "platform/core/engine_voice.h"

#include "platform/math/mathf.h"

namespace sl::audio {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Small deterministic noise so every run sounds (and tests) the same.
class Noise {
 public:
  // A zero state would stay zero through the shifts and exclusive-ors in Next, so seed 0 is
  // replaced by 1.
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Dividing the 32-bit state by 2^31 gives 0..2, and subtracting 1 centres it on zero.
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// One-pole low-pass: cheap colouring for noise.
class LowPass {
 public:
  LowPass(float cutoffHz, int rate) { SetCutoff(cutoffHz, rate); }
  // Keeps y_, so a sweep can change the cutoff before every sample without a jump in the output.
  // At 44100 Hz a 3000 Hz cutoff gives a_ of about 0.35: each sample moves the output about a
  // third of the way to the input.
  void SetCutoff(float cutoffHz, int rate) {
    a_ = 1.0f - std::exp(static_cast<float>(-kTwoPi) * cutoffHz / static_cast<float>(rate));
  }
  float Process(float x) { return y_ += a_ * (x - y_); }

 private:
  float a_ = 1, y_ = 0;
};

// Holds a reference, so the synthesisers take it by value and still fill the caller's vector. The
// rate must be positive, as Time and Length divide by it.
struct Clip {
  std::vector<float>& s;
  int rate;
  std::size_t Size() const { return s.size(); }
  double Time(std::size_t i) const { return static_cast<double>(i) / rate; }
  double Length() const { return static_cast<double>(s.size()) / rate; }
};

// A frequency that fits a whole number of cycles into the clip, so the loop has no seam.
double WholeCycles(double hz, double length) { return std::max(1.0, std::round(hz * length)) / length; }

// Blends the clip's tail into its head so the end runs on into the start without a jump.
void MakeSeamless(std::vector<float>& s, std::size_t fade) {
  // At most half the samples, so the tail being read never overlaps the head being written.
  fade = std::min(fade, s.size() / 2);
  if (fade < 2) return;
  // The head is rebuilt from the head and the stretch just before the (new, shorter) end.
  const std::size_t n = s.size() - fade;
  for (std::size_t i = 0; i < fade; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(fade);
    // With 1100 samples and a fade of 100, s[0] becomes the old s[1000], the natural successor of
    // s[999], which is the new last sample. By s[99] the weight is 0.99 on the head's own sample,
    // so it joins the untouched s[100] smoothly.
    s[i] = s[i] * t + s[n + i] * (1 - t);
  }
  s.resize(n);
}

// Ramps the last 3 ms down, counting back from the end: i = 0 is the last sample and becomes
// exactly zero. At 44100 Hz that is 132 samples; a shorter clip is faded over its whole length.
void FadeOutTail(std::vector<float>& s, int rate) {
  const std::size_t fade = std::min(s.size(), static_cast<std::size_t>(rate * 3 / 1000));
  for (std::size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
}

// Rises linearly to 1 over `attack` seconds, then falls to about 0.37 of its value with every
// further `decay` seconds. It is 0 at t = 0 for a positive attack, so a sound starts from silence.
float Env(double t, double attack, double decay) {
  if (t < attack) return static_cast<float>(t / attack);
  return static_cast<float>(std::exp(-(t - attack) / decay));
}

void Engine(Clip c) {
  const double len = c.Length();
  // A clip of 1.01 s would hold 90.9 cycles of 90 Hz; it gets 91, which plays at about 90.1 Hz.
  const double f = WholeCycles(kEngineFundamentalHz, len);
  const double throb = WholeCycles(kEngineFundamentalHz / 2, len);  // uneven firing: a rumble
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double th = kTwoPi * f * c.Time(i);
    // sin θ (1.45 + 0.7 cos θ - 0.6 sin² θ) > 0 between the zeros of sin θ: two crossings per cycle.
    const double wave = std::sin(th) + 0.35 * std::sin(2 * th) + 0.15 * std::sin(3 * th);
    // Stays between 0.7 and 1, so multiplying by it adds no zero crossings to the wave.
    const double env = 0.85 + 0.15 * std::sin(kTwoPi * throb * c.Time(i));
    c.s[i] = static_cast<float>(0.42 * env * wave);
  }
}

void Screech(Clip c) {
  Noise noise(7);
  LowPass hiss(3000, c.rate);
  double phase = 0;
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double t = c.Time(i);
    const double f = 1150 * (1 + 0.03 * std::sin(kTwoPi * 6.5 * t) + 0.01 * std::sin(kTwoPi * 17 * t));
    // The pitch wavers, so the phase is summed step by step; multiplying the current frequency by
    // t would make the phase swing further the longer the clip runs.
    phase += kTwoPi * f / c.rate;
    const double tone = std::sin(phase) + 0.4 * std::sin(2 * phase + 0.5) + 0.2 * std::sin(3 * phase);
    const double wobble = 0.8 + 0.2 * std::sin(kTwoPi * 3.1 * t);
    c.s[i] = static_cast<float>(0.22 * wobble * tone + 0.12 * hiss.Process(noise.Next()));
  }
}

void Boost(Clip c) {
  Noise noise(11);
  LowPass low(400, c.rate), band(200, c.rate);
  const double len = c.Length();
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double t = c.Time(i);
    const double u = t / len;
    // Sweeps from 500 to 3000 Hz over the clip and replaces the constructor's cutoff before the
    // first sample is filtered.
    low.SetCutoff(static_cast<float>(500 + 2500 * u), c.rate);
    const float n = noise.Next();
    const float whoosh = low.Process(n) - band.Process(n) * 0.5f;
    // Rises over 40 ms, holds until 70% of the clip, then falls in a line to the end: at u = 0.85
    // it is 0.5.
    const double env = std::min(1.0, t / 0.04) * (u < 0.7 ? 1.0 : std::max(0.0, (1 - u) / 0.3));
    const double rumble = 0.1 * std::sin(kTwoPi * 55 * t) * std::sin(kTwoPi * 0.5 / len * t + 0.3);
    c.s[i] = static_cast<float>(env * (0.9 * whoosh + rumble));
  }
}

void Shift(Clip c) {
  Noise noise(3);
  LowPass body(1800, c.rate);
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double t = c.Time(i);
    const double pop = body.Process(noise.Next()) * Env(t, 0.001, 0.012);
    // The pitch heard is the slope of the phase, 95 - 400t Hz: 95 Hz at the start and 77 Hz after
    // 45 ms. It would reach zero near 0.24 s, but by then the envelope is below 1%.
    const double thump = std::sin(kTwoPi * (95 - 200 * t) * t) * Env(t, 0.002, 0.045);
    c.s[i] = static_cast<float>(0.9 * pop + 0.45 * thump);
  }
}

void Crash(Clip c) {
  Noise noise(5);
  LowPass crunch(2500, c.rate);
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double t = c.Time(i);
    const double burst = crunch.Process(noise.Next()) * Env(t, 0.002, 0.16);
    const double thump = std::sin(kTwoPi * 48 * t) * Env(t, 0.003, 0.2);
    // The partials are not whole multiples of one another, which makes them ring like metal
    // instead of a note. Their 0.3 s decay outlasts the burst and the thump.
    const double metal =
        (std::sin(kTwoPi * 523 * t) + 0.7 * std::sin(kTwoPi * 1387 * t) + 0.5 * std::sin(kTwoPi * 2211 * t)) *
        Env(t, 0.004, 0.3);
    c.s[i] = static_cast<float>(0.8 * burst + 0.35 * thump + 0.12 * metal);
  }
}

void Click(Clip c) {
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double t = c.Time(i);
    c.s[i] = static_cast<float>(0.45 * std::sin(kTwoPi * 2000 * t) * Env(t, 0.0005, 0.004));
  }
}

void Coin(Clip c) {
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double t = c.Time(i);
    const bool second = t >= 0.07;
    const double f = second ? 1318.5 : 987.8;
    // Time since the current note began, so the second note gets its own attack from zero at 0.07
    // s, when the first has decayed to about a quarter.
    const double local = second ? t - 0.07 : t;
    const double th = kTwoPi * f * t;
    const double wave = std::sin(th) + 0.3 * std::sin(3 * th);
    c.s[i] = static_cast<float>(0.25 * wave * Env(local, 0.002, second ? 0.12 : 0.05));
  }
}

void Tone(Clip c, double hz, double duration) {
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double t = c.Time(i);
    // The smallest of full level, a 5 ms rise and a 20 ms fall that ends at `duration`; the max
    // keeps everything after that silent instead of negative.
    const double on = std::min({1.0, t / 0.005, std::max(0.0, (duration - t) / 0.02)});
    c.s[i] = static_cast<float>(0.4 * on * (std::sin(kTwoPi * hz * t) + 0.15 * std::sin(kTwoPi * 2 * hz * t)));
  }
}

// A bright two-note chime, a fifth up: the reward of a perfect shift, clear of the engine's band.
void Perfect(Clip c) {
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double t = c.Time(i);
    const bool second = t >= 0.06;
    const double f = second ? kPerfectCueHz : kPerfectCueHz * 2 / 3;
    const double local = second ? t - 0.06 : t;
    const double th = kTwoPi * f * t;
    const double wave = std::sin(th) + 0.25 * std::sin(2 * th) + 0.1 * std::sin(3 * th);
    c.s[i] = static_cast<float>(0.3 * wave * Env(local, 0.002, second ? 0.16 : 0.05));
  }
}

// Air rushing in: band-limited noise whose band sweeps up, with a rising turbo whistle.
void Whoosh(Clip c) {
  Noise noise(13);
  LowPass low(300, c.rate), low2(300, c.rate), floor(150, c.rate);
  const double len = c.Length();
  double phase = 0;
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double t = c.Time(i);
    const double u = t / len;
    // Squaring u holds the sweep back: halfway through the clip the cutoff is 1225 Hz, and it
    // reaches 4000 Hz only at the end.
    const auto cutoff = static_cast<float>(300 + 3700 * u * u);
    low.SetCutoff(cutoff, c.rate);
    low2.SetCutoff(cutoff, c.rate);
    const float n = noise.Next();
    // Two low-passes in a row cut the highs more steeply than one, and taking away half of the
    // lowest part thins the rumble.
    const float band = low2.Process(low.Process(n)) - floor.Process(n) * 0.5f;
    phase += kTwoPi * (1800 + 1400 * u) / c.rate;
    // Half a sine stretched by 1.15: loudest at about 43% of the clip and down to silence from
    // about 87% on.
    const double swell = std::sin(3.14159265 * std::min(1.0, u * 1.15));
    c.s[i] = static_cast<float>(swell * (2.2 * band + 0.06 * std::sin(phase)));
  }
}

// The boost letting go: a fluttering hiss of air that falls away, as a turbo's blow-off does.
void BlowOff(Clip c) {
  Noise noise(19);
  LowPass top(6000, c.rate), top2(6000, c.rate), floor(900, c.rate);
  const double len = c.Length();
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double t = c.Time(i);
    const double u = t / len;
    // Falls from 6000 to 1200 Hz, fastest at first: halfway through it is already 2400 Hz.
    const auto cutoff = static_cast<float>(1200 + 4800 * (1 - u) * (1 - u));
    top.SetCutoff(cutoff, c.rate);
    top2.SetCutoff(cutoff, c.rate);
    const float n = noise.Next();
    const float hiss = top2.Process(top.Process(n)) - floor.Process(n) * 0.8f;
    const double flutter = 0.75 + 0.25 * std::sin(kTwoPi * 22 * t);
    const double env = std::min(1.0, t / 0.01) * (1 - u) * (1 - u);
    c.s[i] = static_cast<float>(2.0 * env * flutter * hiss);
  }
}

// A crowd in the stands: many voices as noise in the voice band, swelling and ebbing slowly,
// with a whistle now and then. Loops without a seam.
void Crowd(Clip c) {
  Noise noise(17);
  LowPass low(2400, c.rate), floor(350, c.rate), sway(3, c.rate);
  Noise slow(19);
  const double len = c.Length();
  const double ebb = WholeCycles(0.4, len);
  for (std::size_t i = 0; i < c.Size(); ++i) {
    const double t = c.Time(i);
    const float n = noise.Next();
    const float voices = low.Process(n) - floor.Process(n);
    // A 3 Hz low-pass leaves very little of the noise, hence the factor 20: at 44100 Hz the sway
    // then typically moves the level by about 0.17.
    const double level = 0.75 + 0.15 * std::sin(kTwoPi * ebb * t) + 20 * sway.Process(slow.Next());
    const double w = std::fmod(t, 1.7);
    // The half sine brings the whistle in from zero and back to zero within 0.35 s, so it neither
    // starts nor stops with a click.
    const double whistle = w < 0.35 ? std::sin(kTwoPi * (2300 + 500 * w) * t) * std::sin(3.14159265 * w / 0.35) : 0;
    c.s[i] = static_cast<float>(0.9 * level * voices + 0.04 * whistle);
  }
}

// `make` must fill the whole buffer. With `seamless` set it gets a longer buffer and need not loop
// by itself, since MakeSeamless joins the ends afterwards.
struct Synth {
  const char* name;
  std::function<void(Clip)> make;
  bool seamless;
};

// Built on the first call and never changed after, so the pointers Find returns stay valid.
const std::vector<Synth>& Synths() {
  static const std::vector<Synth> all = {
      {"engine", Engine, false},  // whole cycles already
      {"screech", Screech, true},
      {"boost", Boost, false},
      {"shift", Shift, false},
      {"crash", Crash, false},
      {"click", Click, false},
      {"coin", Coin, false},
      {"beep", [](Clip c) { Tone(c, 880, 0.18); }, false},
      {"go", [](Clip c) { Tone(c, 1760, 0.6); }, false},
      {"perfect", Perfect, false},
      {"whoosh", Whoosh, false},
      {"blowoff", BlowOff, false},
      {"crowd", Crowd, true},
  };
  return all;
}

const Synth* Find(std::string_view name) {
  std::string lower(name);
  // Table names must be lower case to be found. The unsigned char parameter matters because
  // std::tolower is undefined for negative values other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
  for (const auto& s : Synths())
    if (lower == s.name) return &s;
  return nullptr;
}

}  // namespace

bool IsKnownClip(std::string_view name) { return Find(name) != nullptr || ParseEngineClipName(name).has_value(); }

std::vector<float> SynthesizeClip(std::string_view name, float lengthSeconds, int sampleRate) {
  // Voice names are tried first and return here, so the fades and the clamp below do not touch
  // them.
  if (const auto engine = ParseEngineClipName(name)) return SynthesizeEngine(*engine, lengthSeconds, sampleRate);
  const Synth* synth = Find(name);
  if (!synth || sampleRate <= 0) return {};
  const auto n = static_cast<std::size_t>(std::max(1.0, std::round(static_cast<double>(lengthSeconds) * sampleRate)));
  // Seamless loops are made from a longer take whose tail is folded into its head.
  const std::size_t fade =
      synth->seamless ? std::min<std::size_t>(n / 2, static_cast<std::size_t>(sampleRate / 20)) : 0;
  // A 2 s screech at 44100 Hz is rendered as 88200 + 2205 samples, and MakeSeamless takes the 2205
  // off again.
  std::vector<float> samples(n + fade, 0.0f);
  synth->make(Clip{samples, sampleRate});
  // The plain engine gets neither treatment: its cycles already meet at the ends, and a fade would
  // put a gap into every turn of the loop.
  if (synth->seamless)
    MakeSeamless(samples, fade);
  else if (synth->name != std::string_view("engine"))
    FadeOutTail(samples, sampleRate);
  // The layers can add up to more than 1; in "shift" the weights alone sum to 1.35.
  for (float& v : samples) v = mathf::Clamp(v, -1.0f, 1.0f);
  return samples;
}

}  // namespace sl::audio
