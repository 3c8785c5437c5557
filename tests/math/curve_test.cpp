#include "platform/math/curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace sl {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

float Slope(const Curve& c, float t, float h = 1e-3f) { return (c.Evaluate(t + h) - c.Evaluate(t - h)) / (2.0f * h); }

TEST(Curve, EmptyAndSingleKey) {
  const Curve empty;
  EXPECT_EQ(empty.Length(), 0u);
  for (const float t : {-5.0f, 0.0f, 3.0f, kNaN}) EXPECT_EQ(empty.Evaluate(t), 0.0f);

  const Curve single{Keyframe{2.0f, 7.0f, 4.0f, -3.0f}};
  for (const float t : {-5.0f, 2.0f, 3.0f, kNaN}) EXPECT_EQ(single.Evaluate(t), 7.0f);
}

TEST(Curve, EaseInOutIsSmoothStepWithFlatEnds) {
  const Curve c = Curve::EaseInOut(0.0f, 0.0f, 2.0f, 10.0f);
  ASSERT_EQ(c.Length(), 2u);
  EXPECT_EQ(c.Keys()[0], (Keyframe{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(c.Keys()[1], (Keyframe{2.0f, 10.0f, 0.0f, 0.0f}));
  struct Case {
    float t, expected;
  };
  // 10 * (3s^2 - 2s^3) with s = t / 2.
  const Case cases[] = {{0.0f, 0.0f}, {0.5f, 1.5625f}, {1.0f, 5.0f}, {1.5f, 8.4375f}, {2.0f, 10.0f}};
  for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-5f) << k.t;

  const float h = 1e-3f;
  EXPECT_NEAR((c.Evaluate(h) - c.Evaluate(0.0f)) / h, 0.0f, 0.02f);
  EXPECT_NEAR((c.Evaluate(2.0f) - c.Evaluate(2.0f - h)) / h, 0.0f, 0.02f);
  EXPECT_GT(Slope(c, 1.0f), 7.0f);  // and steepest in the middle (7.5 exactly)
}

TEST(Curve, LinearIsExactlyLinearAndHoldsOutsideItsRange) {
  const Curve c = Curve::Linear(1.0f, 2.0f, 3.0f, 8.0f);
  for (float t = 1.0f; t <= 3.0f; t += 0.0625f) {
    EXPECT_NEAR(c.Evaluate(t), 2.0f + 3.0f * (t - 1.0f), 1e-5f) << t;
  }
  EXPECT_EQ(c.Evaluate(0.0f), 2.0f);
  EXPECT_EQ(c.Evaluate(-1e6f), 2.0f);
  EXPECT_EQ(c.Evaluate(3.5f), 8.0f);
  EXPECT_EQ(c.Evaluate(1e30f), 8.0f);

  // Zero-length ranges have already arrived instead of dividing by zero.
  for (const Curve& degenerate : {Curve::Linear(1.0f, 2.0f, 1.0f, 8.0f), Curve::EaseInOut(1.0f, 2.0f, 1.0f, 8.0f)}) {
    EXPECT_EQ(degenerate.Length(), 1u);
    EXPECT_EQ(degenerate.Evaluate(0.0f), 8.0f);
    EXPECT_EQ(degenerate.Evaluate(1.0f), 8.0f);
  }
}

TEST(Curve, HermiteUsesOutTangentOfLeftAndInTangentOfRight) {
  // Segment length 2, so tangents are scaled by 2 in the Hermite basis.
  const Curve c{{0.0f, 0.0f, 99.0f, 2.0f}, {2.0f, 1.0f, -1.0f, 99.0f}};
  struct Case {
    float t, expected;
  };
  // s = 0.5: 0.125*2*2 + 0.5*1 + (-0.125)*2*(-1) = 1.25
  // s = 0.25: 0.140625*2*2 + 0.15625*1 + (-0.046875)*2*(-1) = 0.8125
  const Case cases[] = {{1.0f, 1.25f}, {0.5f, 0.8125f}};
  for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-6f) << k.t;
  EXPECT_NEAR(Slope(c, 0.002f, 1e-3f), 2.0f, 0.02f);
  EXPECT_NEAR(Slope(c, 1.998f, 1e-3f), -1.0f, 0.02f);
}

TEST(Curve, PicksTheRightSegment) {
  // Tangents match each segment's slope, so the curve is piecewise linear: 0->1 over [0,1],
  // then 1->5 over [1,3], then flat-tangent descent to 0 at 4.
  const Curve c{{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 2.0f}, {3.0f, 5.0f, 2.0f, 0.0f}, {4.0f, 0.0f, 0.0f, 0.0f}};
  struct Case {
    float t, expected;
  };
  const Case cases[] = {{0.25f, 0.25f}, {1.0f, 1.0f}, {1.5f, 2.0f}, {2.75f, 4.5f},
                        {3.0f, 5.0f},   {3.5f, 2.5f}, {4.0f, 0.0f}};
  for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-5f) << k.t;
}

TEST(Curve, NonFiniteTangentMakesAStep) {
  const Curve c{{0.0f, 1.0f, 0.0f, kInf},  // out = inf: steps at the next key
                {1.0f, 5.0f, 0.0f, 0.0f},
                {2.0f, 3.0f, -kInf, 0.0f},  // in = -inf: the segment before it steps too
                {3.0f, 7.0f, 0.0f, kNaN},
                {4.0f, 0.0f, 0.0f, 0.0f}};
  struct Case {
    float t, expected;
  };
  const Case cases[] = {{0.0f, 1.0f}, {0.999f, 1.0f}, {1.0f, 5.0f}, {1.5f, 5.0f}, {1.999f, 5.0f},
                        {2.0f, 3.0f}, {2.5f, 5.0f},   {3.5f, 7.0f}, {4.0f, 0.0f}};
  for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-5f) << k.t;

  // Steps made after the curve was built, by an edit in place and by an added key.
  Curve edited = Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_NEAR(edited.Evaluate(0.5f), 0.5f, 1e-6f);
  edited[0].outTangent = kInf;
  EXPECT_EQ(edited.Evaluate(0.5f), 0.0f);
  Curve added = Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_NEAR(added.Evaluate(0.5f), 0.5f, 1e-6f);
  added.AddKey(Keyframe{2.0f, 3.0f, kNaN, 0.0f});
  EXPECT_EQ(added.Evaluate(1.5f), 1.0f);
}

TEST(Curve, KeysStaySortedAndDuplicateTimesAreRefused) {
  Curve c{{3.0f, 30.0f, 0.0f, 0.0f},
          {1.0f, 10.0f, 0.0f, 0.0f},
          {2.0f, 20.0f, 0.0f, 0.0f},
          {1.0f, 99.0f, 0.0f, 0.0f},
          {kNaN, 5.0f, 0.0f, 0.0f}};
  ASSERT_EQ(c.Length(), 3u);  // NaN time and the second key at t = 1 are dropped
  EXPECT_EQ(c[0].value, 10.0f);
  EXPECT_EQ(c[1].value, 20.0f);
  EXPECT_EQ(c[2].value, 30.0f);

  EXPECT_EQ(c.AddKey(2.5f, 25.0f), 2);
  EXPECT_EQ(c.AddKey(0.0f, 0.0f), 0);
  EXPECT_EQ(c.AddKey(9.0f, 90.0f), 5);
  EXPECT_EQ(c.AddKey(2.0f, -1.0f), -1);
  EXPECT_EQ(c.AddKey(Keyframe{kInf, 1.0f, 0.0f, 0.0f}), -1);
  ASSERT_EQ(c.Length(), 6u);
  const float expectedTimes[] = {0.0f, 1.0f, 2.0f, 2.5f, 3.0f, 9.0f};
  for (std::size_t i = 0; i < c.Length(); ++i) EXPECT_EQ(c.Keys()[i].time, expectedTimes[i]);
  EXPECT_EQ(c.Evaluate(2.0f), 20.0f);  // the refused key did not overwrite

  c[5].value = 50.0f;
  EXPECT_EQ(c.Evaluate(100.0f), 50.0f);

  const Curve fromVector(std::vector<Keyframe>{{1.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
  EXPECT_EQ(fromVector.Keys()[0].time, 0.0f);
}

// An assignment between curves of the same version copies no keys, so every edit must give the
// edited curve a new version, or a copy assigned again from it keeps its old keys.
TEST(Curve, AssignmentAfterEveryKindOfEditCarriesTheEdit) {
  const auto edits = {
      +[](Curve& c) { c[0].value = 9.0f; },
      +[](Curve& c) { c.AddKey(5.0f, 5.0f); },
      +[](Curve& c) { c = Curve::Linear(0.0f, 1.0f, 3.0f, 4.0f); },
      +[](Curve& c) {
        c = Curve(std::vector<Keyframe>{{0.0f, 2.0f, 0.0f, 0.0f}});
      },
  };
  int index = 0;
  for (const auto edit : edits) {
    SCOPED_TRACE(index++);
    Curve source = Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    Curve copy = source;
    EXPECT_EQ(copy.Version(), source.Version());
    edit(source);
    EXPECT_NE(copy.Version(), source.Version());
    copy = source;
    EXPECT_TRUE(std::ranges::equal(copy.Keys(), source.Keys()));
    EXPECT_EQ(copy.Version(), source.Version());

    // An edit of the copy, then an assignment from the source, gives the source's keys back.
    const std::vector<Keyframe> before(source.Keys().begin(), source.Keys().end());
    edit(copy);
    copy[0].time = -1.0f;
    copy = source;
    EXPECT_TRUE(std::ranges::equal(copy.Keys(), before));
  }

  Curve a = Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  Curve b = std::move(a);
  EXPECT_EQ(a.Length(), 0u);  // NOLINT(bugprone-use-after-move): moved-from curves are empty
  EXPECT_EQ(a.Version(), Curve().Version());
  Curve c = Curve::Linear(0.0f, 5.0f, 1.0f, 5.0f);
  c = std::move(b);
  EXPECT_EQ(c.Evaluate(0.5f), 0.5f);
  b = a;  // both empty: nothing to copy, and none is needed
  EXPECT_EQ(b.Length(), 0u);
}

// A curve of zeros answers +0 without its sum; any edit that leaves a non-zero value or slope must
// be evaluated again, through every way of changing or handing on the keys.
TEST(Curve, AZeroCurveIsPlusZeroUntilAnEditMakesItSomethingElse) {
  const auto plusZero = [](float v) { return std::bit_cast<std::uint32_t>(v) == 0u; };
  const float times[] = {-1.0f, 0.0f, 0.3f, 0.5f, 0.999f, 1.0f, 7.0f, kNaN};
  Curve zero = Curve::Linear(0.0f, 0.0f, 1.0f, 0.0f);
  for (const float t : times) EXPECT_TRUE(plusZero(zero.Evaluate(t))) << t;
  const Curve threeKeys{{0.0f, 0.0f, 0.0f, -0.0f}, {0.5f, 0.0f, -0.0f, 0.0f}, {2.0f, 0.0f, 0.0f, 0.0f}};
  for (const float t : times) EXPECT_TRUE(plusZero(threeKeys.Evaluate(t))) << t;

  const struct {
    const char* name;
    void (*edit)(Curve&);
    float at, expected;
  } edits[] = {
      {"value through []", [](Curve& c) { c[1].value = 2.0f; }, 1.0f, 2.0f},
      {"a key added", [](Curve& c) { c.AddKey(2.0f, 4.0f); }, 2.0f, 4.0f},
      {"a negative zero added", [](Curve& c) { c.AddKey(2.0f, -0.0f); }, 2.0f, -0.0f},
      {"assigned", [](Curve& c) { c = Curve::Linear(0.0f, 1.0f, 1.0f, 1.0f); }, 0.5f, 1.0f},
  };
  for (const auto& e : edits) {
    Curve c = zero;
    e.edit(c);
    EXPECT_TRUE(std::bit_cast<std::uint32_t>(c.Evaluate(e.at)) == std::bit_cast<std::uint32_t>(e.expected)) << e.name;
    Curve copy = c, moved = std::move(c);
    EXPECT_EQ(copy.Evaluate(e.at), e.expected) << e.name << ", copied";
    EXPECT_EQ(moved.Evaluate(e.at), e.expected) << e.name << ", moved";
  }
  Curve slope = zero;
  slope[0].outTangent = 1.0f;
  EXPECT_GT(slope.Evaluate(0.25f), 0.0f) << "the slope lifts the curve inside its range";
}

TEST(Curve, NeverNaNForFiniteInputs) {
  const float big = std::numeric_limits<float>::max();
  const Curve c{{-big, -big, big, big}, {0.0f, big, -big, -big}, {big, -big, big, big}};
  for (const float t : {-big, -1e38f, -1.0f, 0.0f, 1e20f, 1e38f, big}) {
    EXPECT_FALSE(std::isnan(c.Evaluate(t))) << t;
  }
  EXPECT_EQ(c.Evaluate(kNaN), -big);  // NaN time reads the first key
}

}  // namespace
}  // namespace sl
