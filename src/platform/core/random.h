#pragma once
// Seeded pseudo-random numbers for gameplay: opponent reaction times, tyre grip jitter, effects.
//
// The generator (xoshiro256**, seeded through splitmix64) and every mapping to a range are our
// own integer and float arithmetic, so a seed gives the same sequence on every compiler and
// standard library; replays and the headless simulation rely on that. Not for cryptography.
// Copying a Random copies its position in the sequence.

#include <cstdint>

#include "platform/math/vector.h"

namespace sl {

class Random {
 public:
  explicit Random(std::uint64_t seed = 12345);

  /// Restarts the sequence for `seed`.
  void Seed(std::uint64_t seed);

  /// Uniform integer in [minInclusive, maxExclusive), without modulo bias. Returns
  /// minInclusive when maxExclusive <= minInclusive.
  int Range(int minInclusive, int maxExclusive);
  /// Uniform float with both ends reachable. Reversed bounds give a value between them too.
  float Range(float minInclusive, float maxInclusive);
  /// Uniform float in [0, 1], both ends included (2^24 evenly spaced values).
  float Value();
  /// Uniform point inside or on the unit sphere.
  Vector3 InsideUnitSphere();
  /// Uniform point inside or on the unit circle.
  Vector2 InsideUnitCircle();
  /// Next raw 64 bits.
  std::uint64_t NextU64();

 private:
  std::uint64_t state_[4] = {};
};

}  // namespace sl
