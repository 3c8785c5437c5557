#include "platform/audio/engine_tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace sl::audio {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPeak = 0.42;  // the base layer's peak, as the plain engine tone's

std::size_t Samples(float lengthSeconds, int rate) {
  return static_cast<std::size_t>(std::max(1.0, std::round(static_cast<double>(lengthSeconds) * rate)));
}

// Cycles of the engine (two turns, every cylinder fires once) in the clip.
double CycleHz(const EngineVoice& v, double seconds) {
  return std::max(1.0, std::round(static_cast<double>(v.note) / v.cylinders * seconds)) / seconds;
}

// Deterministic per-voice pattern: how each firing differs from the mean.
struct Pattern {
  std::array<double, 4> weight{}, phase{};
};
Pattern FiringPattern(int cylinders) {
  std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(cylinders) + 1;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 4294967296.0;
  };
  Pattern p;
  double sum = 0;
  for (std::size_t k = 0; k < p.weight.size(); ++k) {
    p.weight[k] = 0.3 + next();
    p.phase[k] = kTwoPi * next();
    sum += p.weight[k];
  }
  for (double& w : p.weight) w *= 0.6 / sum;
  return p;
}

}  // namespace

double EngineNoteHz(const EngineVoice& voice, float lengthSeconds, int sampleRate) {
  const double seconds = static_cast<double>(Samples(lengthSeconds, sampleRate)) / sampleRate;
  return CycleHz(voice, seconds) * voice.cylinders;
}

std::vector<float> SynthesizeEngine(const EngineClip& clip, float lengthSeconds, int sampleRate) {
  if (sampleRate <= 0) return {};
  const EngineVoice& v = clip.voice;
  const std::size_t n = Samples(lengthSeconds, sampleRate);
  const double seconds = static_cast<double>(n) / sampleRate;
  const double cycle = CycleHz(v, seconds);
  const double note = cycle * v.cylinders;
  const Pattern pattern = FiringPattern(v.cylinders);
  const double r = v.roughness;
  // Few cylinders thump (a strong second harmonic); many blend into a smoother hum.
  const double h2 = 0.3 + 0.25 * std::min(1.0, 4.0 / v.cylinders);
  // The burble sits at half the firing note on an even count (a pair of banks firing unevenly).
  const int subOrder = std::max(1, v.cylinders / 2);

  // The rasp is noise, so the layer is made a little longer and its tail folded into its head.
  const std::size_t fade = clip.loadLayer ? std::min<std::size_t>(n / 2, static_cast<std::size_t>(sampleRate / 20)) : 0;
  std::vector<float> base(n + fade), layer;
  if (clip.loadLayer) layer.resize(n + fade);
  std::uint32_t noise = 29u + static_cast<std::uint32_t>(v.cylinders);
  double peak = 1e-9;
  for (std::size_t i = 0; i < base.size(); ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    const double th = kTwoPi * note * t;
    const double ph = kTwoPi * cycle * t;
    double firing = 1;
    for (std::size_t k = 0; k < pattern.weight.size(); ++k)
      firing += r * pattern.weight[k] * std::cos(static_cast<double>(k + 1) * ph + pattern.phase[k]);
    // Harmonics by the recurrence sin((h+1)x) = 2 cos x sin(hx) - sin((h-1)x): two calls a sample.
    const double c1 = std::cos(th), s1 = std::sin(th), s2 = 2 * c1 * s1, s3 = 2 * c1 * s2 - s1;
    const double tone = s1 + h2 * s2 + 0.12 * s3;
    const double burble = r * 0.3 * std::sin(subOrder * ph + 0.7);
    base[i] = static_cast<float>(firing * tone + burble);
    if (i < n) peak = std::max(peak, static_cast<double>(std::fabs(base[i])));
    if (clip.loadLayer) {
      // sin(h (θ + 0.4)) for h = 4..10, by the same recurrence.
      const double c = std::cos(th + 0.4);
      double before = 0, now = std::sin(th + 0.4), upper = 0;
      for (int h = 2; h <= 10; ++h) {
        const double next = 2 * c * now - before;
        before = now, now = next;
        if (h >= 4) upper += now / (h - 2.5);
      }
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const double white = static_cast<double>(noise) / 2147483648.0 - 1.0;
      const double open = 0.5 + 0.5 * c1;
      const double gate = open * open * open;  // rasp on each firing
      layer[i] = static_cast<float>(firing * (0.5 * upper + (0.3 + 0.7 * r) * 0.9 * gate * white));
    }
  }
  const double scale = kPeak / peak;
  std::vector<float>& out = clip.loadLayer ? layer : base;
  const double gain = clip.loadLayer ? scale * (0.1 + 0.6 * v.bite) : scale;
  for (float& s : out) s = static_cast<float>(std::clamp(s * gain, -1.0, 1.0));
  for (std::size_t i = 0; i < fade; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(fade);
    out[i] = out[i] * a + out[n + i] * (1 - a);
  }
  out.resize(n);
  return std::move(out);
}

}  // namespace sl::audio
