#include "platform/math/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sl {
namespace {

TEST(PerlinNoise, StaysInUnitRangeAndActuallyVaries) {
  float lo = 1.0f;
  float hi = 0.0f;
  double sum = 0.0;
  int count = 0;
  for (int i = 0; i < 300; ++i) {
    for (int j = 0; j < 300; ++j) {
      const float n = PerlinNoise(-40.0f + 0.273f * static_cast<float>(i), -25.0f + 0.191f * static_cast<float>(j));
      ASSERT_GE(n, 0.0f);
      ASSERT_LE(n, 1.0f);
      lo = std::min(lo, n);
      hi = std::max(hi, n);
      sum += n;
      ++count;
    }
  }
  EXPECT_LT(lo, 0.2f);
  EXPECT_GT(hi, 0.8f);
  EXPECT_NEAR(sum / count, 0.5, 0.02);  // gradient noise is centred on 0.5
}

TEST(PerlinNoise, IsOneHalfOnLatticePoints) {
  const float points[][2] = {{0, 0}, {3, 7}, {-5, 2}, {255, 255}, {256, -256}, {-1, -1}, {1000000, 3}};
  for (const auto& p : points) {
    EXPECT_EQ(PerlinNoise(p[0], p[1]), 0.5f) << p[0] << "," << p[1];
  }
}

TEST(PerlinNoise, SmallStepsGiveSmallChangesIncludingAcrossCells) {
  const float h = 1e-3f;
  float worst = 0.0f;
  for (int i = 0; i < 400; ++i) {
    for (int j = 0; j < 40; ++j) {
      const float x = -10.0f + 0.05f * static_cast<float>(i);  // crosses many cell edges
      const float y = -3.0f + 0.137f * static_cast<float>(j);
      const float n = PerlinNoise(x, y);
      worst = std::max(worst, std::fabs(PerlinNoise(x + h, y) - n));
      worst = std::max(worst, std::fabs(PerlinNoise(x, y + h) - n));
    }
  }
  // The gradient of this noise is bounded by a small constant, so a 1e-3 step moves < ~3e-3.
  EXPECT_LT(worst, 3e-3f);
  EXPECT_GT(worst, 0.0f);

  // Straddling lattice lines, including the negative side where floor matters.
  for (const float edge : {-7.0f, -1.0f, 0.0f, 1.0f, 12.0f}) {
    EXPECT_NEAR(PerlinNoise(edge - 1e-4f, 0.37f), PerlinNoise(edge + 1e-4f, 0.37f), 1e-3f) << edge;
    EXPECT_NEAR(PerlinNoise(0.61f, edge - 1e-4f), PerlinNoise(0.61f, edge + 1e-4f), 1e-3f) << edge;
  }
}

TEST(PerlinNoise, SlopeIsContinuousAcrossCellEdges) {
  // Linear blending between corners would still be continuous but put creases along every
  // lattice line; the quintic fade keeps the slope continuous there.
  const float h = 1e-3f;
  for (const float edge : {-3.0f, 0.0f, 2.0f, 9.0f}) {
    for (const float other : {0.21f, 0.5f, 0.83f}) {
      const float c = PerlinNoise(edge, other);
      const float leftX = (c - PerlinNoise(edge - h, other)) / h;
      const float rightX = (PerlinNoise(edge + h, other) - c) / h;
      EXPECT_NEAR(leftX, rightX, 0.02f) << edge << "," << other;
      const float d = PerlinNoise(other, edge);
      const float leftY = (d - PerlinNoise(other, edge - h)) / h;
      const float rightY = (PerlinNoise(other, edge + h) - d) / h;
      EXPECT_NEAR(leftY, rightY, 0.02f) << other << "," << edge;
    }
  }
}

TEST(PerlinNoise, RepeatsEvery256AndHandlesNonFinite) {
  for (const float x : {0.3f, 5.7f, -12.25f}) {
    EXPECT_NEAR(PerlinNoise(x, 1.6f), PerlinNoise(x + 256.0f, 1.6f), 1e-4f);
    EXPECT_NEAR(PerlinNoise(1.6f, x), PerlinNoise(1.6f, x - 512.0f), 1e-4f);
  }
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(PerlinNoise(std::numeric_limits<float>::quiet_NaN(), 0.5f), 0.5f);
  EXPECT_EQ(PerlinNoise(0.5f, -inf), 0.5f);
  EXPECT_FALSE(std::isnan(PerlinNoise(3e38f, -3e38f)));
}

}  // namespace
}  // namespace sl
