#pragma once
// Scalar helpers shared by gameplay, tweening and UI code.
//
// Angles are in degrees unless a name says otherwise. Everything here follows ordinary IEEE
// rules: a NaN argument gives a NaN result unless a function says otherwise.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sl::mathf {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
/// Absolute tolerance for "close enough to zero" checks. Deliberately a practical tolerance,
/// not the smallest representable float.
inline constexpr float kEpsilon = 1e-6f;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Clamps v to [min, max]. When min > max, min wins.
constexpr float Clamp(float v, float min, float max) {
  if (v < min) return min;
  if (v > max) return max;
  return v;
}

/// Clamps v to [min, max]. When min > max, min wins.
constexpr int Clamp(int v, int min, int max) {
  if (v < min) return min;
  if (v > max) return max;
  return v;
}

/// Bit for bit: -0 and 0 differ, and a NaN equals itself. For caches that must give exactly the
/// answer they stand for.
constexpr bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

/// std::fmax(a, b) bit for bit (of two zeros, b, as the library gives it), without a library
/// call unless one is a NaN: each wheel asks for several every physics step.
inline float FMax(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) [[unlikely]]
    return std::fmax(a, b);
  return a > b ? a : b;
}

/// std::fmin(a, b) bit for bit in the same way (of two zeros, b).
inline float FMin(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) [[unlikely]]
    return std::fmin(a, b);
  return a < b ? a : b;
}

constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

/// a + (b - a) * t with t clamped to [0, 1].
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

/// a + (b - a) * t for any t (extrapolates outside [0, 1]).
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

/// Where v lies between a and b, clamped to [0, 1]. Returns 0 when a == b.
constexpr float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return Clamp01((v - a) / (b - a));
}

/// -1 for x < 0, +1 otherwise (so Sign(0) == +1).
constexpr float Sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }

/// -1, 0 or +1.
constexpr float SignOrZero(float x) {
  if (x < 0.0f) return -1.0f;
  if (x > 0.0f) return 1.0f;
  return 0.0f;
}

/// Steps current towards target by at most maxDelta without overshooting.
/// A negative maxDelta moves away from target.
constexpr float MoveTowards(float current, float target, float maxDelta) {
  const float diff = target - current;
  if ((diff < 0.0f ? -diff : diff) <= maxDelta) return target;
  return current + Sign(diff) * maxDelta;
}

/// Wraps t into [0, length]. Returns 0 for length <= 0 so callers never see a NaN from a
/// zero-length loop.
inline float Repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

/// Bounces t back and forth between 0 and length. Returns 0 for length <= 0.
inline float PingPong(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  const float r = Repeat(t, length * 2.0f);
  return length - std::fabs(r - length);
}

/// Shortest signed difference target - current, in (-180, 180].
inline float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

/// Interpolates from a towards b along the shorter way round; t clamped to [0, 1].
/// The result is not wrapped: LerpAngle(350, 10, 0.5) == 360.
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

/// MoveTowards for angles: takes the shorter way round and lands exactly on target.
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

/// True when a and b differ by at most a relative 1e-6 or the absolute kEpsilon, whichever is
/// larger.
inline bool Approximately(float a, float b) {
  const float scale = FMax(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= FMax(1e-6f * scale, kEpsilon);
}

/// Hermite ease between from and to; t clamped to [0, 1]. Flat at both ends.
constexpr float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = t * t * (3.0f - 2.0f * t);
  return to * t + from * (1.0f - t);
}

/// Critically damped spring towards target that reaches it in roughly smoothTime seconds.
/// `velocity` carries the spring's state between calls (start it at 0). smoothTime is floored
/// at 1e-4 s; maxSpeed caps the speed (units per second). Never overshoots target (velocity is
/// zeroed on arrival), and a zero deltaTime leaves the value where it is.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed = kInfinity) {
  smoothTime = std::fmax(1e-4f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Cheap, accurate-enough stand-in for exp(-x) over the step sizes a frame produces.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  const float change = Clamp(current - target, -maxChange, maxChange);
  const float clampedTarget = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  float output = clampedTarget + (change + temp) * decay;
  velocity = (velocity - omega * temp) * decay;
  // Landing past the real target would make the spring oscillate; stop on it instead.
  if ((target - current > 0.0f) == (output > target)) {
    output = target;
    velocity = 0.0f;
  }
  return output;
}

}  // namespace sl::mathf
