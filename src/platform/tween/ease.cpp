/*
 * Turns linear progress into eased progress with stateless formulas. Evaluate settles the two ends
 * first and then picks one formula by curve. The In and InOut bounces are built by mirroring and
 * halving OutBounce, so a change there alters three curves.
 */
#include "platform/tween/ease.h"

#include <cmath>

#include "platform/math/mathf.h"

namespace sl::tween {

namespace {
constexpr float kPi = mathf::kPi;
constexpr float kBack = 1.70158f;  // ~10 % overshoot
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas of equal steepness, each shifted to its own lowest point. Since n is d squared,
// the pieces meet at 1: at t = 2/d the second gives 0.25 + 0.75, and at t = 1 the last gives
// 0.015625 + 0.984375.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

float Pow3(float x) { return x * x * x; }
float Pow4(float x) { return x * x * x * x; }
}  // namespace

// NaN fails the first comparison and so yields 0.
float Evaluate(Ease ease, float t) {
  // The ends are exact whatever rounding the formulas do.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  // One line an ease, as in a table.
  // clang-format off
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // Both halves give 0.5 at t = 0.5, so the curve has no jump there.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic: return Pow3(t);
    case Ease::OutCubic: return 1 - Pow3(1 - t);
    case Ease::InOutCubic: return t < 0.5f ? 4 * Pow3(t) : 1 - 4 * Pow3(1 - t);
    case Ease::InQuart: return Pow4(t);
    case Ease::OutQuart: return 1 - Pow4(1 - t);
    case Ease::InOutQuart: return t < 0.5f ? 8 * Pow4(t) : 1 - 8 * Pow4(1 - t);
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return (1 - std::cos(t * kPi)) / 2;
    // Tends to 2^-10, about 0.001, near t = 0; only the early return makes the start exact.
    case Ease::InExpo: return std::exp2(10 * t - 10);
    case Ease::OutExpo: return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo: return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(10 - 20 * t)) / 2;
    // Negative until t = kBack / (kBack + 1), about 0.63.
    case Ease::InBack: return (kBack + 1) * Pow3(t) - kBack * t * t;
    case Ease::OutBack: return 1 + (kBack + 1) * Pow3(t - 1) + kBack * (t - 1) * (t - 1);
    case Ease::InOutBack: {
      const float u = 2 * t;
      if (u < 1) return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
      const float v = u - 2;
      return (v * v * ((kBackInOut + 1) * v + kBackInOut) + 2) / 2;
    }
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    // At t = 1 the sine's argument is -0.75 * 2π/3 = -π/2, so the result is 1.
    case Ease::InElastic: return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * (2 * kPi / 3));
    case Ease::OutElastic: return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * (2 * kPi / 3)) + 1;
  }
  // clang-format on
  return t;
}

}  // namespace sl::tween
