/*
 * Pins down vector arithmetic against hand-computed values, with most attention on lengths, angles
 * and blends where float rounding or a zero vector can spoil a result. Tolerances are used where
 * square roots or trigonometry enter. Exact equality is used where the inputs are exactly
 * representable or where a function must hand back an end point or a zero vector unchanged. The
 * tests are independent of one another.
 */
#include "platform/math/vector.h"

#include <gtest/gtest.h>

#include "support/expect_near.h"

#include <cmath>

namespace sl {
namespace {

using sl::testing::ExpectNear;

TEST(Vector3Cross, BasisFollowsOurAxesAndIsAntiCommutative) {
  struct Case {
    Vector3 a, b, expected;
  };
  // The last row by components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3. Swapping the
  // operands must flip the sign of the whole result.
  const Case cases[] = {
      {Vector3::Right(), Vector3::Up(), Vector3::Forward()},
      {Vector3::Up(), Vector3::Forward(), Vector3::Right()},
      {Vector3::Forward(), Vector3::Right(), Vector3::Up()},
      {Vector3::Up(), Vector3::Right(), Vector3::Back()},
      {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {-3.0f, 6.0f, -3.0f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Vector3::Cross(c.a, c.b), c.expected);
    EXPECT_EQ(Vector3::Cross(c.b, c.a), -c.expected);
  }
}

TEST(Vector3Length, NormalizedHandlesTinyVectorsAndIndexing) {
  ExpectNear(Vector3(3.0f, 0.0f, 4.0f).Normalized(), {0.6f, 0.0f, 0.8f});
  EXPECT_FLOAT_EQ(Vector3(2.0f, 3.0f, 6.0f).Magnitude(), 7.0f);
  // Very short vectors normalise to zero instead of being blown up to unit length, so callers
  // cannot assume that a normalised vector has length 1.
  EXPECT_EQ(Vector3(1e-6f, 0.0f, 0.0f).Normalized(), Vector3::Zero());
  EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());

  Vector3 v(0.0f, -5.0f, 0.0f);
  v.Normalize();
  EXPECT_EQ(v, Vector3::Down());

  v[0] = 7.0f;
  v[2] = 9.0f;
  EXPECT_EQ(v, Vector3(7.0f, -1.0f, 9.0f));
  // Reading through a const reference picks the const form of the index operator, which the writes
  // above do not exercise.
  const Vector3& cv = v;
  EXPECT_EQ(cv[1], -1.0f);
}

TEST(Vector3Angle, KnownAnglesIncludingTinyHugeAndZero) {
  const float tiny = 0.01f * mathf::kDeg2Rad;
  struct Case {
    Vector3 from, to;
    float degrees;
    float tolerance;
  };
  // The cosine of 0.01 degrees is about 1 - 1.5e-8 and rounds to 1 in float, so an arc cosine
  // would give 0. In the 1e30 row the squares reach 1e60, far beyond the float range, so squared
  // lengths must not be formed in float. A zero vector gives exactly 0.
  const Case cases[] = {
      {Vector3::Right(), Vector3::Up(), 90.0f, 1e-4f},
      {Vector3::Right(), Vector3::Left(), 180.0f, 1e-4f},
      {Vector3::Right(), Vector3::Right() * 3.0f, 0.0f, 1e-4f},
      {{1.0f, 1.0f, 0.0f}, Vector3::Right(), 45.0f, 1e-4f},
      {{2.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 1.0f}, 135.0f, 1e-4f},
      // Small angles are where an acos-based version falls apart.
      {Vector3::Forward(), {std::tan(tiny), 0.0f, 1.0f}, 0.01f, 1e-5f},
      {Vector3::Forward(), {std::sin(tiny), 0.0f, -std::cos(tiny)}, 179.99f, 1e-4f},
      {{1e30f, 0.0f, 0.0f}, {0.0f, 1e30f, 0.0f}, 90.0f, 1e-4f},
      {Vector3::Zero(), Vector3::Up(), 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.degrees, c.tolerance);
  }
}

TEST(Vector3Projection, ProjectOntoNormalAndPlane) {
  const Vector3 v(3.0f, 4.0f, 5.0f);
  ExpectNear(Vector3::Project(v, {0.0f, 2.0f, 0.0f}), {0.0f, 4.0f, 0.0f});
  ExpectNear(Vector3::ProjectOnPlane(v, {0.0f, 2.0f, 0.0f}), {3.0f, 0.0f, 5.0f});
  // The dot product is 7 and the normal's squared length 2, so the normal is scaled by 3.5.
  // Dividing by the squared length is what lets normals of any length work.
  ExpectNear(Vector3::Project(v, {1.0f, 1.0f, 0.0f}), {3.5f, 3.5f, 0.0f});
  const Vector3 inPlane = Vector3::ProjectOnPlane(v, {1.0f, 1.0f, 1.0f});
  EXPECT_NEAR(Vector3::Dot(inPlane, {1.0f, 1.0f, 1.0f}), 0.0f, 1e-5f);
  // With a zero normal nothing is projected, and the plane version consequently keeps the whole
  // vector.
  EXPECT_EQ(Vector3::Project(v, Vector3::Zero()), Vector3::Zero());
  EXPECT_EQ(Vector3::ProjectOnPlane(v, Vector3::Zero()), v);
}

TEST(Vector3Length, ClampMagnitudeShortensOnlyLongVectors) {
  // The length is 5, so the factor is 2.5 / 5 = 0.5. A vector already within the limit must come
  // back bit for bit.
  ExpectNear(Vector3::ClampMagnitude({3.0f, 4.0f, 0.0f}, 2.5f), {1.5f, 2.0f, 0.0f});
  EXPECT_EQ(Vector3::ClampMagnitude({3.0f, 4.0f, 0.0f}, 10.0f), Vector3(3.0f, 4.0f, 0.0f));
  EXPECT_EQ(Vector3::ClampMagnitude({3.0f, 4.0f, 0.0f}, 0.0f), Vector3::Zero());
}

TEST(Vector3MoveTowards, StepsAlongTheLineAndArrivesExactly) {
  const Vector3 target(3.0f, 0.0f, 4.0f);
  ExpectNear(Vector3::MoveTowards(Vector3::Zero(), target, 1.0f), {0.6f, 0.0f, 0.8f});
  EXPECT_EQ(Vector3::MoveTowards(Vector3::Zero(), target, 10.0f), target);

  Vector3 p = Vector3::Zero();
  int steps = 0;
  // Four steps cover 4.4 and the fifth has 0.6 left, so it must return the target itself. Without
  // exact arrival, the comparison would keep the loop going to its cap.
  while (p != target && steps < 100) {
    p = Vector3::MoveTowards(p, target, 1.1f);
    ++steps;
  }
  EXPECT_EQ(steps, 5);  // 5 metres at 1.1 per step
}

TEST(Vector3Lerp, ClampedAndUnclamped) {
  const Vector3 a(1.0f, 2.0f, 3.0f);
  const Vector3 b(3.0f, 6.0f, -1.0f);
  ExpectNear(Vector3::Lerp(a, b, 0.25f), {1.5f, 3.0f, 2.0f});
  // The clamped ends have to equal the inputs exactly. Unclamped, t = 2 goes as far past b as b is
  // from a: 3 + 2 * (-4) = -5 in z.
  EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
  EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
  ExpectNear(Vector3::LerpUnclamped(a, b, 2.0f), {5.0f, 10.0f, -5.0f});
}

TEST(Vector3ComponentWise, ScaleMinMax) {
  const Vector3 a(1.0f, 5.0f, -2.0f);
  const Vector3 b(3.0f, -1.0f, 0.0f);
  EXPECT_EQ(Vector3::Scale(a, b), Vector3(3.0f, -5.0f, 0.0f));
  // Chosen per component, so the result may mix both inputs: here x and z come from a, y from b.
  EXPECT_EQ(Vector3::Min(a, b), Vector3(1.0f, -1.0f, -2.0f));
  EXPECT_EQ(Vector3::Max(a, b), Vector3(3.0f, 5.0f, 0.0f));
}

TEST(Vector3Slerp, TurnsAtConstantRateAndLerpsLength) {
  const float h = std::sqrt(0.5f);
  ExpectNear(Vector3::Slerp(Vector3::Right(), Vector3::Forward(), 0.5f), {h, 0.0f, h});

  // Length moves linearly (2 -> 4) while the direction turns.
  const Vector3 mid = Vector3::Slerp(Vector3::Right() * 2.0f, Vector3::Forward() * 4.0f, 0.5f);
  EXPECT_NEAR(mid.Magnitude(), 3.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Angle(mid, Vector3::Right()), 45.0f, 1e-3f);

  for (const float t : {0.1f, 1.0f / 3.0f, 0.8f}) {
    // The target has length sqrt(2), yet the angle must still be 90 * t, so the turn rate may not
    // depend on the lengths.
    const Vector3 v = Vector3::Slerp(Vector3::Up(), {1.0f, 0.0f, 1.0f}, t);
    EXPECT_NEAR(Vector3::Angle(Vector3::Up(), v), 90.0f * t, 1e-3f) << t;
  }

  const Vector3 a(1.0f, 2.0f, 3.0f);
  const Vector3 b(-2.0f, 0.5f, 1.0f);
  EXPECT_EQ(Vector3::Slerp(a, b, -1.0f), a);
  EXPECT_EQ(Vector3::Slerp(a, b, 2.0f), b);
}

TEST(Vector3Slerp, OppositeAndZeroEndsStayFinite) {
  // Opposite ends define no unique plane to turn in, and the sine of 180 degrees is no usable
  // divisor, so a turning axis has to be chosen.
  const Vector3 half = Vector3::Slerp(Vector3::Forward(), Vector3::Back(), 0.5f);
  EXPECT_NEAR(half.Magnitude(), 1.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Dot(half, Vector3::Forward()), 0.0f, 1e-5f);
  EXPECT_NEAR(half.y, 0.0f, 1e-5f);  // a reversing heading swings through the horizontal

  // Up and Down leave every horizontal direction equally good, so only the length, halfway from 1
  // to 3, and the zero height are checked.
  const Vector3 vertical = Vector3::Slerp(Vector3::Up(), Vector3::Down() * 3.0f, 0.5f);
  EXPECT_NEAR(vertical.Magnitude(), 2.0f, 1e-5f);
  EXPECT_NEAR(vertical.y, 0.0f, 1e-5f);

  // A zero end has no direction, so the other end supplies it and only the length grows: 0.25 * 4
  // = 1. Parallel ends likewise blend just their lengths, 2 and 4 to 3.
  ExpectNear(Vector3::Slerp(Vector3::Zero(), {0.0f, 0.0f, 4.0f}, 0.25f), {0.0f, 0.0f, 1.0f});
  ExpectNear(Vector3::Slerp({2.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, 0.5f), {3.0f, 0.0f, 0.0f});
}

TEST(Vector2, LengthDistanceLerp) {
  EXPECT_FLOAT_EQ(Vector2(3.0f, 4.0f).Magnitude(), 5.0f);
  EXPECT_FLOAT_EQ(Vector2(3.0f, 4.0f).SqrMagnitude(), 25.0f);
  EXPECT_FLOAT_EQ(Vector2(3.0f, 4.0f).Normalized().x, 0.6f);
  EXPECT_EQ(Vector2(1e-6f, 0.0f).Normalized(), Vector2::Zero());
  EXPECT_FLOAT_EQ(Vector2::Distance({1.0f, 1.0f}, {4.0f, 5.0f}), 5.0f);
  EXPECT_FLOAT_EQ(Vector2::Dot({1.0f, 2.0f}, {3.0f, -4.0f}), -5.0f);
  EXPECT_EQ(Vector2::Lerp({0.0f, 0.0f}, {2.0f, 4.0f}, 0.5f), Vector2(1.0f, 2.0f));
  EXPECT_EQ(Vector2::Lerp({0.0f, 0.0f}, {2.0f, 4.0f}, 3.0f), Vector2(2.0f, 4.0f));
  // Traced: (1, 1) becomes (2, 3), (4, 6), (3, 5) and finally (1.5, 2.5). These values are exact
  // in float, so equality needs no tolerance.
  Vector2 v = Vector2::One();
  v += {1.0f, 2.0f};
  v *= 2.0f;
  v -= Vector2(1.0f, 1.0f);
  v /= 2.0f;
  EXPECT_EQ(v, Vector2(1.5f, 2.5f));
  EXPECT_EQ(2.0f * v, v * 2.0f);
}

}  // namespace
}  // namespace sl
