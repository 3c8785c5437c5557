#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sl {
namespace {

TEST(Random, SameSeedSameSequence) {
  Random a(42);
  Random b(42);
  Random other(43);
  std::vector<std::uint64_t> first;
  int differences = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t v = a.NextU64();
    first.push_back(v);
    ASSERT_EQ(v, b.NextU64());
    if (v != other.NextU64()) ++differences;
  }
  EXPECT_EQ(differences, 1000);

  a.Seed(42);  // reseeding restarts the sequence
  for (const std::uint64_t v : first) ASSERT_EQ(a.NextU64(), v);

  Random copy = a;  // a copy continues from the same point
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(copy.Range(0, 1000), a.Range(0, 1000));
    ASSERT_EQ(copy.Value(), a.Value());
  }

  // Neighbouring and zero seeds are fine too: splitmix spreads them.
  Random zero(0);
  Random one(1);
  EXPECT_NE(zero.NextU64(), one.NextU64());
  EXPECT_NE(zero.NextU64(), 0u);
}

TEST(Random, IntRangeStaysInBoundsAndHitsBothEnds) {
  struct Case {
    int min, max;
  };
  const Case cases[] = {{0, 10}, {-5, 5}, {-3, -1}, {7, 8}, {0, 2}, {1000, 1013}};
  Random rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "[" << c.min << ", " << c.max << ")");
    bool sawMin = false;
    bool sawMaxMinusOne = false;
    for (int i = 0; i < 2000; ++i) {
      const int v = rng.Range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      sawMin |= v == c.min;
      sawMaxMinusOne |= v == c.max - 1;
    }
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawMaxMinusOne);
  }

  EXPECT_EQ(rng.Range(5, 5), 5);
  EXPECT_EQ(rng.Range(5, 2), 5);

  // The widest possible span must neither overflow nor stick to one half.
  bool sawNegative = false;
  bool sawPositive = false;
  for (int i = 0; i < 200; ++i) {
    const int v = rng.Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
    sawNegative |= v < 0;
    sawPositive |= v > 0;
  }
  EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(Random, IntRangeIsRoughlyUniform) {
  Random rng(2024);
  constexpr int kBuckets = 10;
  constexpr int kDraws = 100000;
  int counts[kBuckets] = {};
  for (int i = 0; i < kDraws; ++i) ++counts[rng.Range(0, kBuckets)];
  double chiSquare = 0.0;
  const double expected = static_cast<double>(kDraws) / kBuckets;
  for (const int n : counts) chiSquare += (n - expected) * (n - expected) / expected;
  // 9 degrees of freedom: 27.9 is the 0.1% critical value.
  EXPECT_LT(chiSquare, 27.9);

  // A span of 3 * 2^30 is where a naive multiply-shift (or modulo) mapping is visibly biased:
  // every third value would get two of the four raw draws per period, i.e. 1/2 instead of 1/3.
  constexpr int kWideDraws = 30000;
  int multiplesOfThree = 0;
  for (int i = 0; i < kWideDraws; ++i) {
    const std::int64_t offset = static_cast<std::int64_t>(rng.Range(INT_MIN, 1 << 30)) - INT_MIN;
    if (offset % 3 == 0) ++multiplesOfThree;
  }
  EXPECT_NEAR(static_cast<double>(multiplesOfThree) / kWideDraws, 1.0 / 3.0, 0.015);
}

TEST(Random, FloatRangeIsInclusiveAndCentred) {
  Random rng(99);
  double sum = 0.0;
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    const float v = rng.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
    const float r = rng.Range(2.0f, 3.0f);
    ASSERT_GE(r, 2.0f);
    ASSERT_LE(r, 3.0f);
    const float reversed = rng.Range(3.0f, 2.0f);
    ASSERT_GE(reversed, 2.0f);
    ASSERT_LE(reversed, 3.0f);
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.005);

  // Between two adjacent floats every draw rounds to one of the bounds, so both must appear
  // if the upper bound is really reachable.
  const float lo = 1.0f;
  const float hi = std::nextafter(1.0f, 2.0f);
  bool sawLo = false;
  bool sawHi = false;
  for (int i = 0; i < 200; ++i) {
    const float v = rng.Range(lo, hi);
    ASSERT_TRUE(v == lo || v == hi);
    sawLo |= v == lo;
    sawHi |= v == hi;
  }
  EXPECT_TRUE(sawLo && sawHi);
  EXPECT_EQ(rng.Range(4.5f, 4.5f), 4.5f);
  EXPECT_FALSE(std::isinf(rng.Range(-3e38f, 3e38f)));
}

TEST(Random, InsideUnitShapesAreUniformByArea) {
  Random rng(5);
  constexpr int kDraws = 50000;
  Vector3 sphereSum;
  int sphereInner = 0;
  Vector2 circleSum;
  int circleInner = 0;
  for (int i = 0; i < kDraws; ++i) {
    const Vector3 p = rng.InsideUnitSphere();
    ASSERT_LE(p.SqrMagnitude(), 1.0f);
    sphereSum += p;
    if (p.Magnitude() < 0.5f) ++sphereInner;
    const Vector2 q = rng.InsideUnitCircle();
    ASSERT_LE(q.SqrMagnitude(), 1.0f);
    circleSum += q;
    if (q.Magnitude() < 0.5f) ++circleInner;
  }
  const float n = static_cast<float>(kDraws);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(sphereSum[i] / n, 0.0f, 0.01f) << i;
  EXPECT_NEAR(circleSum.x / n, 0.0f, 0.01f);
  EXPECT_NEAR(circleSum.y / n, 0.0f, 0.01f);
  // Uniform by volume / area: half the radius holds 1/8 of a ball and 1/4 of a disc. Picking
  // a radius uniformly instead would put half of the points there.
  EXPECT_NEAR(sphereInner / n, 0.125f, 0.01f);
  EXPECT_NEAR(circleInner / n, 0.25f, 0.01f);
}

}  // namespace
}  // namespace sl
