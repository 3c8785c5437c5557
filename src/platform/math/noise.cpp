#include "platform/math/noise.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "platform/math/mathf.h"

namespace sl {
namespace {

// Permutation of 0..255, repeated once so lookups at index + 1 need no wrap. Built at compile
// time by a Fisher-Yates shuffle driven by splitmix64 from a fixed seed: the same table on
// every build, and nothing to paste or keep in sync.
constexpr std::array<std::uint8_t, 512> MakePermutation() {
  std::array<std::uint8_t, 256> p{};
  for (int i = 0; i < 256; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::uint64_t state = 0x5348494654u;  // fixed seed; changing it changes every noise field
  for (int i = 255; i > 0; --i) {
    state += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    const auto j = static_cast<std::size_t>(z % static_cast<std::uint64_t>(i + 1));
    const auto k = static_cast<std::size_t>(i);
    const std::uint8_t tmp = p[k];
    p[k] = p[j];
    p[j] = tmp;
  }
  std::array<std::uint8_t, 512> doubled{};
  for (std::size_t i = 0; i < 512; ++i) doubled[i] = p[i & 255u];
  return doubled;
}

constexpr std::array<std::uint8_t, 512> kPerm = MakePermutation();

// Quintic fade: zero first and second derivatives at 0 and 1, so cells join smoothly.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of (x, y) with one of eight gradients: the four diagonals and the four axes.
float Gradient(std::uint8_t hash, float x, float y) {
  switch (hash & 7u) {
    case 0:
      return x + y;
    case 1:
      return -x + y;
    case 2:
      return x - y;
    case 3:
      return -x - y;
    case 4:
      return x;
    case 5:
      return -x;
    case 6:
      return y;
    default:
      return -y;
  }
}

// Lattice cell index in [0, 256) for an already floored coordinate. fmod is exact, and staying
// in float avoids converting huge coordinates to int.
std::size_t CellIndex(float floored) {
  float m = std::fmod(floored, 256.0f);
  if (m < 0.0f) m += 256.0f;
  return static_cast<std::size_t>(m) & 255u;
}

}  // namespace

float PerlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const float dx = x - fx;
  const float dy = y - fy;
  const std::size_t xi = CellIndex(fx);
  const std::size_t yi = CellIndex(fy);

  const std::size_t a = kPerm[xi] + yi;
  const std::size_t b = kPerm[xi + 1] + yi;
  const float n00 = Gradient(kPerm[a], dx, dy);
  const float n10 = Gradient(kPerm[b], dx - 1.0f, dy);
  const float n01 = Gradient(kPerm[a + 1], dx, dy - 1.0f);
  const float n11 = Gradient(kPerm[b + 1], dx - 1.0f, dy - 1.0f);

  const float u = Fade(dx);
  const float v = Fade(dy);
  const float n = mathf::LerpUnclamped(mathf::LerpUnclamped(n00, n10, u), mathf::LerpUnclamped(n01, n11, u), v);
  return mathf::Clamp01((n + 1.0f) * 0.5f);
}

}  // namespace sl
