#pragma once
// Listening to mono samples in tests: the level of one frequency (a Hann-windowed single-bin DFT)
// and the strongest frequency of a band, over a stretch of the samples.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace sl::testing {

/// Amplitude of the sine at `hz` in samples [from, to) (a pure sine of amplitude a reads ≈ a).
inline double ToneLevel(const std::vector<float>& s, double hz, int rate, std::size_t from, std::size_t to) {
  to = std::min(to, s.size());
  if (to <= from + 1) return 0;
  const double n = static_cast<double>(to - from);
  // Rotating phasors instead of a sine and cosine per sample: the sums run over many windows.
  const double w = 6.283185307179586 * hz / rate, v = 6.283185307179586 / (n - 1);
  const double cw = std::cos(w), sw = std::sin(w), cv = std::cos(v), sv = std::sin(v);
  double pr = 1, pi = 0, hr = 1, hi = 0;  // e^{-iwk}, e^{ivk}
  double re = 0, im = 0, windowSum = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double hann = 0.5 - 0.5 * hr;
    re += s[i] * hann * pr;
    im += s[i] * hann * pi;
    windowSum += hann;
    const double npr = pr * cw + pi * sw, npi = pi * cw - pr * sw;
    pr = npr, pi = npi;
    const double nhr = hr * cv - hi * sv, nhi = hi * cv + hr * sv;
    hr = nhr, hi = nhi;
  }
  return 2 * std::sqrt(re * re + im * im) / windowSum;
}

/// The frequency between `lowHz` and `highHz` with the highest ToneLevel, searched in `stepHz`
/// steps and refined around the best one.
inline double DominantFrequency(const std::vector<float>& s, int rate, std::size_t from, std::size_t to, double lowHz,
                                double highHz, double stepHz = 1) {
  double best = lowHz, bestLevel = -1;
  for (double f = lowHz; f <= highHz; f += stepHz) {
    const double level = ToneLevel(s, f, rate, from, to);
    if (level > bestLevel) bestLevel = level, best = f;
  }
  for (double f = best - stepHz; f <= best + stepHz; f += stepHz / 10) {
    const double level = ToneLevel(s, f, rate, from, to);
    if (level > bestLevel) bestLevel = level, best = f;
  }
  return best;
}

/// Root mean square of samples [from, to).
inline double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  to = std::min(to, s.size());
  if (to <= from) return 0;
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

}  // namespace sl::testing
