/*
 * Checks the scalar helpers for interpolation, clamping, wrapping, angles in degrees and movement
 * towards a target. Many tests run a table of inputs with worked results, and a trace names the
 * row that failed. Results are compared exactly where callers may rely on hitting a value, and
 * within a tolerance where rounding is expected. SmoothDamp is the one that carries state between
 * calls: it reads and updates the velocity its caller passes in.
 */
#include "platform/math/mathf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sl::mathf {
namespace {

TEST(MathfLerp, ClampsExtrapolatesAndInverts) {
  EXPECT_FLOAT_EQ(Lerp(2.0f, 6.0f, 0.25f), 3.0f);
  EXPECT_FLOAT_EQ(Lerp(2.0f, 6.0f, 1.5f), 6.0f);
  EXPECT_FLOAT_EQ(Lerp(2.0f, 6.0f, -1.0f), 2.0f);
  // The unclamped form follows the line past both ends: 2 + 4 * 1.5 = 8, and 2 + 4 * -1 = -2.
  EXPECT_FLOAT_EQ(LerpUnclamped(2.0f, 6.0f, 1.5f), 8.0f);
  EXPECT_FLOAT_EQ(LerpUnclamped(2.0f, 6.0f, -1.0f), -2.0f);

  struct Case {
    float a, b, v, expected;
  };
  // The result is (v - a) / (b - a), clamped to 0..1. The reversed range gives (3 - 6) / (2 - 6) =
  // 0.75, and an empty range gives 0 wherever v lies.
  const Case cases[] = {
      {2.0f, 6.0f, 3.0f, 0.25f}, {6.0f, 2.0f, 3.0f, 0.75f},  // reversed range
      {2.0f, 6.0f, 10.0f, 1.0f},                             // clamped above
      {2.0f, 6.0f, -4.0f, 0.0f},                             // clamped below
      {4.0f, 4.0f, 4.0f, 0.0f},                              // empty range must not divide by zero
      {4.0f, 4.0f, 9.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " " << c.b << " " << c.v);
    const float t = InverseLerp(c.a, c.b, c.v);
    EXPECT_FLOAT_EQ(t, c.expected);
    EXPECT_FALSE(std::isnan(t));
  }
  EXPECT_FLOAT_EQ(InverseLerp(-3.0f, 5.0f, Lerp(-3.0f, 5.0f, 0.3f)), 0.3f);
}

TEST(MathfClamp, FloatAndIntOverloads) {
  EXPECT_FLOAT_EQ(Clamp(1.5f, 0.0f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(Clamp(-0.5f, 0.0f, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(Clamp01(0.25f), 0.25f);
  EXPECT_EQ(Clamp(12, 0, 10), 10);
  EXPECT_EQ(Clamp(-3, 0, 10), 0);
  EXPECT_EQ(Clamp(7, 0, 10), 7);
}

TEST(MathfFMaxFMin, SameBitsAsTheLibraryIncludingZerosAndNaNs) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Every ordered pair of these is tried, 121 in all, because zeros of opposite sign and a NaN on
  // one side are where argument order can matter.
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -1e-40f, 3.4e38f, -inf, inf, nan, -nan};
  // Through pointers, so the compiler cannot swap the arguments of a call it thinks symmetric.
  float (*volatile libraryMax)(float, float) = std::fmax;
  float (*volatile libraryMin)(float, float) = std::fmin;
  for (const float a : values)
    for (const float b : values) {
      const float max = libraryMax(a, b), min = libraryMin(a, b);
      // Bits are compared because == cannot tell -0 from 0. When the library returns NaN, any NaN
      // will do, since its sign and payload may differ.
      EXPECT_TRUE(SameBits(FMax(a, b), max) || (std::isnan(max) && std::isnan(FMax(a, b)))) << a << ", " << b;
      EXPECT_TRUE(SameBits(FMin(a, b), min) || (std::isnan(min) && std::isnan(FMin(a, b)))) << a << ", " << b;
    }
}

TEST(MathfSign, SignTreatsZeroAsPositiveSignOrZeroDoesNot) {
  struct Case {
    float x, sign, signOrZero;
  };
  const Case cases[] = {
      {-1.0f, -1.0f, -1.0f}, {0.0f, 1.0f, 0.0f},      {1.0f, 1.0f, 1.0f},
      {-0.0f, 1.0f, 0.0f},   {-1e-30f, -1.0f, -1.0f}, {1e30f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Sign(c.x), c.sign);
    EXPECT_EQ(SignOrZero(c.x), c.signOrZero);
  }
}

TEST(MathfRepeat, RepeatAndPingPongWrapIncludingNegatives) {
  struct Case {
    float t, length, repeat, pingPong;
  };
  // Repeat wraps into 0..length, so -0.5 becomes 1.5. PingPong runs up and back down over twice
  // the length: 2.5 is 0.5 past the top of 2 and gives 1.5. A length of zero or less gives 0 from
  // both.
  const Case cases[] = {
      {0.5f, 2.0f, 0.5f, 0.5f}, {2.5f, 2.0f, 0.5f, 1.5f},  {5.5f, 2.0f, 1.5f, 1.5f},
      {4.0f, 2.0f, 0.0f, 0.0f}, {-0.5f, 2.0f, 1.5f, 0.5f}, {-3.0f, 2.0f, 1.0f, 1.0f},
      {3.0f, 2.0f, 1.0f, 1.0f}, {7.0f, 0.0f, 0.0f, 0.0f},  {7.0f, -1.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.t << " / " << c.length);
    EXPECT_NEAR(Repeat(c.t, c.length), c.repeat, 1e-6f);
    EXPECT_NEAR(PingPong(c.t, c.length), c.pingPong, 1e-6f);
  }
}

TEST(MathfAngles, DeltaAngleIsShortestSignedDifference) {
  struct Case {
    float current, target, expected;
  };
  // The difference is wrapped by whole turns: 350 to 10 is -340 + 360 = 20, and 0 to 540 is 540 -
  // 360 = 180.
  const Case cases[] = {
      {0.0f, 90.0f, 90.0f},    {90.0f, 0.0f, -90.0f},  {350.0f, 10.0f, 20.0f},
      {10.0f, 350.0f, -20.0f}, {0.0f, 359.0f, -1.0f},  {-720.0f, 30.0f, 30.0f},
      {0.0f, 180.0f, 180.0f},  {180.0f, 0.0f, 180.0f},  // (-180, 180]: -180 is reported as 180
      {0.0f, 540.0f, 180.0f},  {45.0f, 45.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.current << " -> " << c.target);
    EXPECT_NEAR(DeltaAngle(c.current, c.target), c.expected, 1e-4f);
  }
}

TEST(MathfAngles, LerpAngleGoesTheShortWayAndClamps) {
  struct Case {
    float a, b, t, expected;
  };
  // The start plus a part of the shortest difference, not wrapped afterwards: halfway from 350 to
  // 10 is 350 + 10 = 360, not 0. With t at 2, clamped to 1, the result is 370.
  const Case cases[] = {
      {350.0f, 10.0f, 0.5f, 360.0f}, {10.0f, 350.0f, 0.5f, 0.0f},    {0.0f, 270.0f, 0.5f, -45.0f},
      {350.0f, 10.0f, 2.0f, 370.0f}, {350.0f, 10.0f, -1.0f, 350.0f}, {30.0f, 90.0f, 0.5f, 60.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " -> " << c.b << " @ " << c.t);
    EXPECT_NEAR(LerpAngle(c.a, c.b, c.t), c.expected, 1e-4f);
  }
}

TEST(MathfMoveTowards, StepsWithoutOvershootAndLandsExactly) {
  EXPECT_FLOAT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  EXPECT_FLOAT_EQ(MoveTowards(10.0f, 0.0f, 3.0f), 7.0f);
  EXPECT_EQ(MoveTowards(0.0f, 10.0f, 20.0f), 10.0f);
  // A negative step moves away from the target.
  EXPECT_FLOAT_EQ(MoveTowards(0.0f, 10.0f, -2.0f), -2.0f);

  // Across the 0/360 seam: 350 -> 10 is 20 degrees clockwise, not 340 back.
  EXPECT_NEAR(MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f, 1e-4f);
  EXPECT_NEAR(MoveTowardsAngle(10.0f, 350.0f, 5.0f), 5.0f, 1e-4f);
  // The 20 degrees left are less than the step, so the target itself comes back, as exactly 10 and
  // not 370.
  EXPECT_EQ(MoveTowardsAngle(350.0f, 10.0f, 30.0f), 10.0f);

  float angle = 350.0f;
  int steps = 0;
  // The loop compares floats exactly, so it ends only because the last step returns the target
  // itself. The limit of 100 turns a miss into a failure instead of a hang.
  while (angle != 10.0f && steps < 100) {
    angle = MoveTowardsAngle(angle, 10.0f, 3.0f);
    ++steps;
  }
  // Six steps cover 18 degrees and the seventh covers the last 2.
  EXPECT_EQ(steps, 7);  // 20 degrees at 3 per step
}

TEST(MathfApproximately, RelativeForLargeAbsoluteNearZero) {
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Approximately(1.0f, 1.001f));
  // The tolerance grows with the values: 0.5 is accepted at a million, while 0.001 is too much at
  // 1.
  EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_FALSE(Approximately(1e6f, 1e6f + 10.0f));
  EXPECT_TRUE(Approximately(0.0f, 1e-7f));
  EXPECT_FALSE(Approximately(0.0f, 1e-3f));
}

TEST(MathfSmoothStep, MatchesHermiteAndIsFlatAtEnds) {
  struct Case {
    float t, expected;
  };
  // 3t^2 - 2t^3 between 10 and 20.
  const Case cases[] = {{0.0f, 10.0f}, {0.25f, 11.5625f}, {0.5f, 15.0f}, {0.75f, 18.4375f},
                        {1.0f, 20.0f}, {-1.0f, 10.0f},    {3.0f, 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(SmoothStep(10.0f, 20.0f, c.t), c.expected, 1e-5f);
  }
  const float h = 1e-3f;
  // Near either end the slope is about 3h = 0.003, under the 0.01 limit; a straight line would
  // give 1.
  EXPECT_LT((SmoothStep(0.0f, 1.0f, h) - SmoothStep(0.0f, 1.0f, 0.0f)) / h, 0.01f);
  EXPECT_LT((SmoothStep(0.0f, 1.0f, 1.0f) - SmoothStep(0.0f, 1.0f, 1.0f - h)) / h, 0.01f);
}

TEST(MathfSmoothDamp, FollowsCriticallyDampedSpringWithoutOvershoot) {
  // A critically damped spring from rest: x(t) = target - d (1 + wt) e^(-wt), w = 2 / smoothTime.
  const float smoothTime = 0.3f;
  const float dt = 1.0f / 120.0f;
  const float w = 2.0f / smoothTime;
  float value = 0.0f;
  float velocity = 0.0f;
  float previous = value;
  for (int i = 1; i <= 240; ++i) {
    // The velocity is updated in place and must be handed back on the next call; resetting it
    // would restart the spring from rest at each step.
    value = SmoothDamp(value, 1.0f, velocity, smoothTime, dt);
    ASSERT_GE(value, previous);  // monotone approach
    ASSERT_LE(value, 1.0f);      // never past the target
    previous = value;
    const float time = static_cast<float>(i) * dt;
    // The formula above with target and distance both 1. It is compared every 30 steps, a quarter
    // of a second, up to 240 / 120 = 2 seconds.
    const float expected = 1.0f - (1.0f + w * time) * std::exp(-w * time);
    if (i % 30 == 0) {
      EXPECT_NEAR(value, expected, 0.01f) << "t=" << time;
    }
  }
  EXPECT_NEAR(value, 1.0f, 1e-3f);
}

TEST(MathfSmoothDamp, RespectsMaxSpeedAndZeroDeltaTime) {
  float value = 0.0f;
  float velocity = 0.0f;
  const float dt = 0.02f;
  for (int i = 0; i < 50; ++i) {
    const float next = SmoothDamp(value, 1000.0f, velocity, 0.5f, dt, 10.0f);
    // At 10 units per second a step of 0.02 s may cover 0.2 units; the factor leaves room for
    // rounding.
    EXPECT_LE(next - value, 10.0f * dt * 1.0001f);
    value = next;
  }
  EXPECT_GT(value, 5.0f);  // it does move, at up to 10 units per second for one second

  const float before = value;
  const float velocityBefore = velocity;
  // With no time passing, value and velocity must both come back unchanged. A velocity worked out
  // as distance over time would divide by zero here.
  value = SmoothDamp(value, 1000.0f, velocity, 0.5f, 0.0f, 10.0f);
  EXPECT_EQ(value, before);
  EXPECT_EQ(velocity, velocityBefore);

  // Already at the target with leftover velocity: settles there with finite state.
  velocity = 5.0f;
  EXPECT_EQ(SmoothDamp(3.0f, 3.0f, velocity, 0.2f, 0.0f), 3.0f);
  EXPECT_TRUE(std::isfinite(velocity));
}

}  // namespace
}  // namespace sl::mathf
