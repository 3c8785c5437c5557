#include "platform/core/random.h"

namespace sl {
namespace {

constexpr std::uint64_t RotateLeft(std::uint64_t v, int k) { return (v << k) | (v >> (64 - k)); }

std::uint64_t SplitMix64(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15u;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

}  // namespace

Random::Random(std::uint64_t seed) { Seed(seed); }

void Random::Seed(std::uint64_t seed) {
  // splitmix64 spreads even tiny seeds over the whole state and can never yield the all-zero
  // state xoshiro must avoid (its outputs are distinct for consecutive steps).
  for (std::uint64_t& s : state_) s = SplitMix64(seed);
}

std::uint64_t Random::NextU64() {
  const std::uint64_t result = RotateLeft(state_[1] * 5u, 7) * 9u;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = RotateLeft(state_[3], 45);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The span of two ints fits in 32 bits unsigned.
  const auto span =
      static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - static_cast<std::int64_t>(minInclusive));
  // Multiply-shift (Lemire): the high half of draw * span is uniform once the few low-half
  // values that would over-represent some results are rejected.
  std::uint64_t product = (NextU64() >> 32) * span;
  auto low = static_cast<std::uint32_t>(product);
  if (low < span) {
    const std::uint32_t threshold = static_cast<std::uint32_t>(0u - span) % span;
    while (low < threshold) {
      product = (NextU64() >> 32) * span;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(product >> 32));
}

float Random::Value() {
  // 24 bits is exactly a float's precision, and dividing by 2^24 - 1 makes 1.0 reachable.
  return static_cast<float>(NextU64() >> 40) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
  const float u = Value();
  // This form hits both bounds exactly at u = 0 and u = 1 and cannot overflow for wide ranges;
  // the clamp guards against a rounding step just past either end.
  const float v = minInclusive * (1.0f - u) + maxInclusive * u;
  const float lo = minInclusive < maxInclusive ? minInclusive : maxInclusive;
  const float hi = minInclusive < maxInclusive ? maxInclusive : minInclusive;
  return mathf::Clamp(v, lo, hi);
}

Vector3 Random::InsideUnitSphere() {
  // Rejection from the cube: plain arithmetic, so the same points on every platform (sin, cos
  // and cbrt may differ in the last bit between standard libraries).
  for (;;) {
    const Vector3 p(Value() * 2.0f - 1.0f, Value() * 2.0f - 1.0f, Value() * 2.0f - 1.0f);
    if (p.SqrMagnitude() <= 1.0f) return p;
  }
}

Vector2 Random::InsideUnitCircle() {
  for (;;) {
    const Vector2 p(Value() * 2.0f - 1.0f, Value() * 2.0f - 1.0f);
    if (p.SqrMagnitude() <= 1.0f) return p;
  }
}

}  // namespace sl
