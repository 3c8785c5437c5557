/*
 * Checks that building, composing, blending and measuring rotations gives the documented axes,
 * angles and limits, mostly by looking at what a quaternion does to vectors rather than at its
 * four components. That matters because q and -q turn vectors identically, so a component
 * comparison would reject correct results. Small helpers compare rotations and angles with
 * tolerances, and the tests feed them case tables or sweeps. Exact equality is kept for fallbacks
 * such as Identity for zero input, and for steps that must land on their target. The tests share
 * no state and can run in any order.
 */
#include "platform/math/quaternion.h"

#include <gtest/gtest.h>

#include "support/expect_near.h"

#include <cmath>

namespace sl {
namespace {

using sl::testing::ExpectNear;

// Same orientation: both rotate every basis vector to the same place.
void ExpectSameRotation(Quaternion actual, Quaternion expected, float tolerance = 1e-4f) {
  // The images of three perpendicular vectors fix a rotation completely, so nothing else needs
  // comparing. q and -q pass as equal here, unlike with ==.
  for (const Vector3 v : {Vector3::Right(), Vector3::Up(), Vector3::Forward()}) {
    ExpectNear(actual * v, expected * v, tolerance);
  }
}

// Compares through the wrapped difference, so 359.9999 against an expected 0 is off by 0.0001 and
// not by almost 360.
void ExpectAnglesNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(mathf::DeltaAngle(actual.x, expected.x), 0.0f, tolerance) << "x " << actual.x;
  EXPECT_NEAR(mathf::DeltaAngle(actual.y, expected.y), 0.0f, tolerance) << "y " << actual.y;
  EXPECT_NEAR(mathf::DeltaAngle(actual.z, expected.z), 0.0f, tolerance) << "z " << actual.z;
}

// The range is half open: a full turn has to read back as 0, not 360. ExpectAnglesNear cannot
// notice this, because to it -10 and 350 are the same angle.
void ExpectInZeroTo360(Vector3 angles) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(angles[i], 0.0f) << i;
    EXPECT_LT(angles[i], 360.0f) << i;
  }
}

// Length over all four components, which is 1 for a pure rotation; anything else means
// normalisation was lost.
float Norm(Quaternion q) { return std::sqrt(Quaternion::Dot(q, q)); }

TEST(QuaternionEuler, RotatesBasisVectorsPerOurAxes) {
  struct Case {
    Vector3 euler, input, expected;
  };
  // To trace {90, 90, 0}: pitch takes Forward to Down, and yaw then leaves Down alone because it
  // lies on the yaw axis. With yaw first, Forward would go to Right, which pitch cannot move. The
  // 450 row shows that input beyond a full turn acts like 90.
  const Case cases[] = {
      {{0, 90, 0}, Vector3::Forward(), Vector3::Right()},
      {{0, -90, 0}, Vector3::Forward(), Vector3::Left()},
      {{0, 180, 0}, Vector3::Forward(), Vector3::Back()},
      {{90, 0, 0}, Vector3::Forward(), Vector3::Down()},  // positive pitch is nose down
      {{-90, 0, 0}, Vector3::Forward(), Vector3::Up()},
      {{0, 0, 90}, Vector3::Right(), Vector3::Up()},
      {{0, 0, 90}, Vector3::Up(), Vector3::Left()},
      // Order z, then x, then y: each of these lands somewhere else under any other order.
      {{90, 90, 0}, Vector3::Forward(), Vector3::Down()},
      {{0, 90, 90}, Vector3::Right(), Vector3::Up()},
      {{90, 0, 90}, Vector3::Right(), Vector3::Forward()},
      {{0, 450, 0}, Vector3::Forward(), Vector3::Right()},
  };
  // Each row goes through both overloads, so the vector form and the three-float form cannot drift
  // apart in argument order.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expected);
    ExpectNear(Quaternion::Euler(c.euler.x, c.euler.y, c.euler.z) * c.input, c.expected);
  }
}

TEST(QuaternionEuler, ReadsBackKnownAnglesInZeroTo360) {
  struct Case {
    Vector3 input, expected;
  };
  // Inputs outside the range come back as equivalents: -10 reads as 350 and 370 as 10. In the +90
  // pole row, yaw minus roll is 30 - 40 = -10, reported as 350 with roll 0; in the -90 row the sum
  // is 30 + 40 = 70.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{45, 200, 300}, {45, 200, 300}},
      {{-10, 0, 0}, {350, 0, 0}},
      {{0, -90, 0}, {0, 270, 0}},
      {{0, 0, -45}, {0, 0, 315}},
      {{10, 370, -30}, {10, 10, 330}},
      {{-60, -120, -150}, {300, 240, 210}},
      // Pitch past vertical comes back as the equivalent pitch within +-90.
      {{120, 0, 0}, {60, 180, 180}},
      // Gimbal lock: roll folds into yaw (y - z at +90, y + z at -90).
      {{90, 30, 40}, {90, 350, 0}},
      {{-90, 30, 40}, {270, 70, 0}},
      {{90, 0, 0}, {90, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.input.x << "," << c.input.y << "," << c.input.z);
    const Vector3 angles = Quaternion::Euler(c.input).EulerAngles();
    ExpectInZeroTo360(angles);
    ExpectAnglesNear(angles, c.expected);
  }
}

TEST(QuaternionEuler, ReadBackRebuildsTheSameRotationEverywhere) {
  // Sweeps pitch through and around the gimbal poles, where only the rebuilt rotation (not the
  // individual angles) is well defined.
  const float pitches[] = {-90.0f, -89.99f, -60.0f, -1.0f, 0.0f, 0.5f, 45.0f, 89.999f, 90.0f, 135.0f, 270.0f};
  for (const float x : pitches) {
    // Both steps are exact in float, so the counters gather no rounding error. Yaw stops at 157.5,
    // while roll does reach 190, the same turn as -170.
    for (float y = -180.0f; y <= 180.0f; y += 37.5f) {
      for (float z = -170.0f; z <= 190.0f; z += 45.0f) {
        SCOPED_TRACE(::testing::Message() << x << "," << y << "," << z);
        const Quaternion q = Quaternion::Euler(x, y, z);
        const Vector3 angles = q.EulerAngles();
        // Assert, not expect, so that the first NaN or infinity ends the sweep instead of
        // repeating failures for the remaining combinations.
        ASSERT_TRUE(std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z));
        ExpectInZeroTo360(angles);
        ExpectSameRotation(Quaternion::Euler(angles), q);
      }
    }
  }
}

// Down lies on the yaw axis and Right on the pitch axis, so the second turn leaves the vector
// alone in both products. The result therefore shows which factor acted first.
TEST(QuaternionCompose, RightFactorAppliesFirst) {
  const Quaternion yaw = Quaternion::AngleAxis(90.0f, Vector3::Up());
  const Quaternion pitch = Quaternion::AngleAxis(90.0f, Vector3::Right());
  ExpectNear((yaw * pitch) * Vector3::Forward(), Vector3::Down());   // pitch first, then yaw
  ExpectNear((pitch * yaw) * Vector3::Forward(), Vector3::Right());  // yaw first, then pitch
  // A vector off all the axes checks that the product equals applying the factors one at a time,
  // which the basis vectors alone might satisfy by luck.
  const Vector3 v(0.3f, -1.2f, 2.0f);
  ExpectNear((yaw * pitch) * v, yaw * (pitch * v));
}

TEST(QuaternionAngleAxis, AnyAxisLengthAndZeroAxis) {
  ExpectNear(Quaternion::AngleAxis(90.0f, {0.0f, 5.0f, 0.0f}) * Vector3::Forward(), Vector3::Right());
  ExpectNear(Quaternion::AngleAxis(-90.0f, Vector3::Forward()) * Vector3::Right(), Vector3::Down());
  // A 120 degree turn about the diagonal sends x to y, y to z and z to x. The axis has length
  // sqrt(3), so the norm check also proves that the axis length does not leak into the result.
  const Quaternion q = Quaternion::AngleAxis(120.0f, {1.0f, 1.0f, 1.0f});
  ExpectNear(q * Vector3::Right(), Vector3::Up());  // cycles the axes
  EXPECT_NEAR(Norm(q), 1.0f, 1e-6f);
  // A zero axis gives no direction to turn about, so the angle is ignored and the result is
  // exactly Identity.
  EXPECT_EQ(Quaternion::AngleAxis(45.0f, Vector3::Zero()), Quaternion::Identity());
}

TEST(QuaternionInverse, UndoesRotationAlsoForNonUnit) {
  const Quaternion q = Quaternion::Euler(20.0f, -70.0f, 135.0f);
  const Vector3 v(1.0f, 2.0f, -3.0f);
  ExpectNear(Quaternion::Inverse(q) * (q * v), v, 1e-5f);
  // The squared length is 1 + 4 + 9 + 16 = 30, so multiplying by the conjugate alone gives (0, 0,
  // 0, 30). A true inverse also has to divide by 30.
  const Quaternion raw(1.0f, 2.0f, 3.0f, 4.0f);
  EXPECT_TRUE(Quaternion::Approximately(raw * Quaternion::Inverse(raw), Quaternion::Identity()));
  // Zero has no inverse; the rule is to return Identity rather than divide by a zero length.
  EXPECT_EQ(Quaternion::Inverse(Quaternion(0, 0, 0, 0)), Quaternion::Identity());
}

TEST(QuaternionLookRotation, PointsForwardAndKeepsUpUp) {
  struct Case {
    Vector3 forward, up;
  };
  // The forwards and ups are deliberately not all unit length or perpendicular. Forward must be
  // met exactly, while up only settles the roll around it; the last row asks for an upside-down
  // result.
  const Case cases[] = {
      {Vector3::Forward(), Vector3::Up()},      {Vector3::Right(), Vector3::Up()},
      {Vector3::Back(), Vector3::Up()},         {Vector3::Left(), Vector3::Up()},
      {{1.0f, 2.0f, 3.0f}, Vector3::Up()},      {{-4.0f, -1.0f, -0.5f}, Vector3::Up()},
      {{0.0f, 0.0f, 2.0f}, {1.0f, 1.0f, 0.0f}}, {{0.3f, 0.1f, -0.2f}, {0.0f, -1.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.forward.x << "," << c.forward.y << "," << c.forward.z);
    const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    EXPECT_NEAR(Norm(q), 1.0f, 1e-5f);
    ExpectNear(q * Vector3::Forward(), c.forward.Normalized());
    // Local right is perpendicular to the requested up, and local up leans towards it.
    EXPECT_NEAR(Vector3::Dot(q * Vector3::Right(), c.up), 0.0f, 1e-5f);
    EXPECT_GT(Vector3::Dot(q * Vector3::Up(), c.up), 0.0f);
  }
  // With up left out, the result matches a plain yaw, so the default acts like Vector3::Up() here.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::Right()), Quaternion::AngleAxis(90.0f, Vector3::Up()));
  // Turning +90 about Forward takes Up to Left, so bringing Up onto Right needs -90.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::Forward(), Vector3::Right()),
                     Quaternion::AngleAxis(-90.0f, Vector3::Forward()));
}

TEST(QuaternionLookRotation, DegenerateInputsStayFinite) {
  EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
  // With up parallel to forward the roll is undetermined, so only the direction and the unit
  // length are checked, not a particular sideways axis.
  for (const Vector3 f : {Vector3::Up(), Vector3::Down() * 3.0f}) {
    const Quaternion q = Quaternion::LookRotation(f);  // up parallel to forward
    ExpectNear(q * Vector3::Forward(), f.Normalized());
    EXPECT_NEAR(Norm(q), 1.0f, 1e-5f);
  }
  const Quaternion zeroUp = Quaternion::LookRotation(Vector3::Right(), Vector3::Zero());
  ExpectNear(zeroUp * Vector3::Forward(), Vector3::Right());
}

TEST(QuaternionFromTo, CarriesFromOntoToByTheShortestTurn) {
  struct Case {
    Vector3 from, to;
  };
  // The rows near 0 and 180 degrees are the hard ones: the cross product that gives the turning
  // axis shrinks to about 1e-4 there, and vanishes when the vectors are exactly parallel or
  // opposite.
  const Case cases[] = {
      {Vector3::Forward(), Vector3::Right()},          {Vector3::Up(), Vector3::Down()},
      {Vector3::Forward(), Vector3::Back()},           {Vector3::Right(), Vector3::Left() * 2.0f},
      {{1.0f, 2.0f, 3.0f}, {-3.0f, 0.5f, 2.0f}},       {{1.0f, 2.0f, 3.0f}, {-1.0f, -2.0f, -3.0f}},
      {Vector3::Forward(), {1e-4f, 0.0f, -1.0f}},  // nearly opposite
      {Vector3::Forward(), {1e-4f, 0.0f, 1.0f}},   // nearly parallel
      {Vector3::Forward(), Vector3::Forward() * 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.to.x << "," << c.to.y << "," << c.to.z);
    const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    EXPECT_NEAR(Norm(q), 1.0f, 1e-5f);
    ExpectNear(q * c.from.Normalized(), c.to.Normalized());
    // Many rotations carry one vector onto another, differing by a twist about the target. Only
    // the shortest has the same angle as the vectors themselves.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), q), Vector3::Angle(c.from, c.to), 1e-2f);
  }
  // A reversal turns about Up, like a car doing a U-turn.
  ExpectNear(Quaternion::FromToRotation(Vector3::Forward(), Vector3::Back()) * Vector3::Up(), Vector3::Up());
  EXPECT_EQ(Quaternion::FromToRotation(Vector3::Zero(), Vector3::Up()), Quaternion::Identity());
}

TEST(QuaternionSlerp, MidpointsClampingAndShortestPath) {
  const Quaternion a = Quaternion::Identity();
  const Quaternion b = Quaternion::AngleAxis(90.0f, Vector3::Up());
  EXPECT_TRUE(Quaternion::Approximately(Quaternion::Slerp(a, b, 0.5f), Quaternion::AngleAxis(45.0f, Vector3::Up())));
  // Slerp limits t to 0..1, so 2 gives b and -1 gives a. The unclamped form carries on past the
  // end: 1.5 * 90 = 135.
  EXPECT_TRUE(Quaternion::Approximately(Quaternion::Slerp(a, b, 2.0f), b));
  EXPECT_TRUE(Quaternion::Approximately(Quaternion::Slerp(a, b, -1.0f), a));
  EXPECT_TRUE(
      Quaternion::Approximately(Quaternion::SlerpUnclamped(a, b, 1.5f), Quaternion::AngleAxis(135.0f, Vector3::Up())));

  // -b is the same orientation; the blend must not take the long way round through 315.
  const Quaternion negB(-b.x, -b.y, -b.z, -b.w);
  EXPECT_TRUE(Quaternion::Approximately(Quaternion::Slerp(a, negB, 0.5f), Quaternion::AngleAxis(45.0f, Vector3::Up())));
  // -170 to 170 is 20 degrees through 180, not 340 through 0.
  const Quaternion across = Quaternion::Slerp(Quaternion::AngleAxis(-170.0f, Vector3::Up()),
                                              Quaternion::AngleAxis(170.0f, Vector3::Up()), 0.5f);
  // The two ends have half angles of -85 and 85 degrees, so their dot product is cos(170), about
  // -0.98. A negative dot means one end must be negated to get the short arc.
  ExpectSameRotation(across, Quaternion::AngleAxis(180.0f, Vector3::Up()));

  const Quaternion c = Quaternion::Euler(10.0f, 80.0f, -30.0f);
  const Quaternion d = Quaternion::Euler(-40.0f, 200.0f, 60.0f);
  // Measured rather than known in advance: a blend by t must then cover the share t of this angle.
  // A normalised linear blend would run at an uneven rate.
  const float total = Quaternion::Angle(c, d);
  for (const float t : {0.1f, 0.25f, 0.6f, 0.9f}) {
    const Quaternion s = Quaternion::Slerp(c, d, t);
    EXPECT_NEAR(Norm(s), 1.0f, 1e-5f);
    EXPECT_NEAR(Quaternion::Angle(c, s), total * t, 1e-2f) << t;  // constant rate
  }

  // Nearly identical inputs take the linear branch and still come out unit length.
  const Quaternion e = Quaternion::AngleAxis(0.01f, Vector3::Right());
  EXPECT_NEAR(Norm(Quaternion::Slerp(a, e, 0.5f)), 1.0f, 1e-6f);
}

TEST(QuaternionLerp, NormalisedClampedShortestPath) {
  const Quaternion a = Quaternion::Identity();
  const Quaternion b = Quaternion::AngleAxis(90.0f, Vector3::Up());
  const Quaternion negB(-b.x, -b.y, -b.z, -b.w);
  // Both signs of the target must give the same blend, so the shortest-path choice is checked at
  // the midpoint and at the clamped end.
  for (const Quaternion to : {b, negB}) {
    const Quaternion mid = Quaternion::Lerp(a, to, 0.5f);
    EXPECT_NEAR(Norm(mid), 1.0f, 1e-6f);
    // Symmetric ends give the exact midpoint even without constant rate.
    EXPECT_TRUE(Quaternion::Approximately(mid, Quaternion::AngleAxis(45.0f, Vector3::Up())));
    EXPECT_TRUE(Quaternion::Approximately(Quaternion::Lerp(a, to, 5.0f), b));
  }
}

TEST(QuaternionAngle, KnownAngles) {
  struct Case {
    Quaternion a, b;
    float degrees;
  };
  const Quaternion q = Quaternion::Euler(33.0f, -12.0f, 71.0f);
  // A turn of 270 counts as 90 the other way, so results stay within 0..180. In the 0.01 row the
  // cosine of the half angle is about 1 - 4e-9, which rounds to 1 in float; an arc cosine of it
  // would return 0 and miss the tolerance.
  const Case cases[] = {
      {Quaternion::Identity(), Quaternion::AngleAxis(90.0f, Vector3::Up()), 90.0f},
      {Quaternion::AngleAxis(10.0f, Vector3::Right()), Quaternion::AngleAxis(-20.0f, Vector3::Right()), 30.0f},
      {Quaternion::Identity(), Quaternion::AngleAxis(180.0f, Vector3::Forward()), 180.0f},
      {Quaternion::Identity(), Quaternion::AngleAxis(270.0f, Vector3::Up()), 90.0f},
      {q, Quaternion(-q.x, -q.y, -q.z, -q.w), 0.0f},
      {q, q * Quaternion::AngleAxis(0.01f, Vector3::Up()), 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_NEAR(Quaternion::Angle(c.a, c.b), c.degrees, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(c.b, c.a), c.degrees, 1e-3f);
  }
}

TEST(QuaternionRotateTowards, StepsByMaxDegreesAndLandsExactly) {
  const Quaternion to = Quaternion::AngleAxis(90.0f, Vector3::Up());
  EXPECT_TRUE(Quaternion::Approximately(Quaternion::RotateTowards(Quaternion::Identity(), to, 10.0f),
                                        Quaternion::AngleAxis(10.0f, Vector3::Up())));
  // When the step exceeds the remaining angle, the target itself comes back, with no rounding,
  // hence the exact comparison.
  EXPECT_EQ(Quaternion::RotateTowards(Quaternion::Identity(), to, 100.0f), to);

  Quaternion q = Quaternion::Identity();
  int steps = 0;
  // The loop ends only on exact equality: 25, 50, 75, then the last 15 degrees land on the target.
  // The cap turns a rotation that never arrives into a wrong count instead of a hang.
  while (q != to && steps < 100) {
    q = Quaternion::RotateTowards(q, to, 25.0f);
    ++steps;
  }
  EXPECT_EQ(steps, 4);  // 90 degrees at 25 per step
}

TEST(QuaternionApproximately, TreatsNegatedAsEqual) {
  const Quaternion q = Quaternion::Euler(5.0f, 10.0f, 15.0f);
  EXPECT_TRUE(Quaternion::Approximately(q, Quaternion(-q.x, -q.y, -q.z, -q.w)));
  // A yaw change of 0.2 degrees lowers the dot product by only about 1.5e-6, so a loose tolerance
  // would wrongly treat these as equal.
  EXPECT_FALSE(Quaternion::Approximately(q, Quaternion::Euler(5.0f, 10.2f, 15.0f)));
  EXPECT_FALSE(q == Quaternion(-q.x, -q.y, -q.z, -q.w));  // == stays exact
  EXPECT_EQ(Quaternion(0, 0, 0, 0).Normalized(), Quaternion::Identity());
}

TEST(QuaternionSignedAngle, AgreesWithAngleAxisHandedness) {
  const Vector3 axes[] = {Vector3::Up(), Vector3::Right(), {1.0f, -2.0f, 0.5f}};
  for (const Vector3 axis : axes) {
    // The start must be perpendicular to the axis. A part along the axis would not turn, and the
    // angle between the vectors would come out smaller than the rotation.
    const Vector3 from = Vector3::ProjectOnPlane({0.3f, 0.7f, 1.0f}, axis);
    // The angles stay inside -180..180, since a turn of 200 would be indistinguishable from one of
    // -160.
    for (const float degrees : {-150.0f, -45.0f, 30.0f, 120.0f}) {
      const Vector3 to = Quaternion::AngleAxis(degrees, axis) * from;
      EXPECT_NEAR(Vector3::SignedAngle(from, to, axis), degrees, 1e-3f) << degrees;
    }
  }
}

}  // namespace
}  // namespace sl
