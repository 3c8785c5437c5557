// Ease curves: exact ends, continuity at the ends, and the shape relations between each family's
// In, Out and InOut forms (a swapped or mistyped curve breaks one of them).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/tween/ease.h"

namespace sl {
namespace {

using tween::Evaluate;

struct Family {
  const char* name;
  std::optional<Ease> in, out, inOut;
  bool overshoots;     // leaves 0..1 in between
  bool inOutComposes;  // InOut is In on the first half and Out on the second
};

const Family kFamilies[] = {
    {"Linear", Ease::Linear, Ease::Linear, Ease::Linear, false, true},
    {"Quad", Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, false, true},
    {"Cubic", Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, false, true},
    {"Quart", Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, false, true},
    {"Sine", Ease::InSine, Ease::OutSine, Ease::InOutSine, false, true},
    {"Expo", Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, false, true},
    {"Back", Ease::InBack, Ease::OutBack, Ease::InOutBack, true, false},  // InOut uses a stronger overshoot
    {"Bounce", Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, false, true},
    {"Elastic", Ease::InElastic, Ease::OutElastic, std::nullopt, true, false},
};

std::string Label(const Family& f, const char* form) { return std::string(form) + f.name; }

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndIsContinuousThere) {
  for (const Family& f : kFamilies) {
    for (auto [form, e] : {std::pair{"In", f.in}, std::pair{"Out", f.out}, std::pair{"InOut", f.inOut}}) {
      if (!e) continue;
      const std::string what = Label(f, form);
      EXPECT_EQ(Evaluate(*e, 0), 0.0f) << what;
      EXPECT_EQ(Evaluate(*e, 1), 1.0f) << what;
      EXPECT_NEAR(Evaluate(*e, 1e-4f), 0.0f, 2e-3f) << what;
      EXPECT_NEAR(Evaluate(*e, 1 - 1e-4f), 1.0f, 2e-3f) << what;
      // Out of range progress is clamped.
      EXPECT_EQ(Evaluate(*e, -0.5f), 0.0f) << what;
      EXPECT_EQ(Evaluate(*e, 1.5f), 1.0f) << what;
    }
  }
}

TEST(Ease, InIsOutMirroredAndInOutIsPointSymmetric) {
  for (const Family& f : kFamilies) {
    for (int i = 1; i < 40; ++i) {
      const float t = static_cast<float>(i) / 40;
      const std::string at = std::string(f.name) + " t=" + std::to_string(t);
      EXPECT_NEAR(Evaluate(*f.in, t), 1 - Evaluate(*f.out, 1 - t), 1e-5f) << at;
      if (!f.inOut) continue;
      EXPECT_NEAR(Evaluate(*f.inOut, t) + Evaluate(*f.inOut, 1 - t), 1.0f, 1e-5f) << at;
      if (f.inOutComposes) {
        const float expected = t < 0.5f ? Evaluate(*f.in, 2 * t) / 2 : (1 + Evaluate(*f.out, 2 * t - 1)) / 2;
        EXPECT_NEAR(Evaluate(*f.inOut, t), expected, 1e-5f) << at;
      }
    }
    if (f.inOut) {
      EXPECT_NEAR(Evaluate(*f.inOut, 0.5f), 0.5f, 1e-6f) << f.name;
    }
  }
}

TEST(Ease, OnlyBackAndElasticLeaveTheUnitRange) {
  for (const Family& f : kFamilies) {
    float lo = 0, hi = 1;
    bool monotonic = true;
    float previous = 0;
    for (int i = 0; i <= 400; ++i) {
      const float v = Evaluate(*f.out, static_cast<float>(i) / 400);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      monotonic = monotonic && v >= previous - 1e-6f;
      previous = v;
    }
    if (f.overshoots) {
      EXPECT_GT(hi, 1.01f) << "Out" << f.name << " should overshoot its end";
    } else {
      EXPECT_GE(lo, 0.0f) << "Out" << f.name;
      EXPECT_LE(hi, 1.0f) << "Out" << f.name;
    }
    // Everything but bounce and elastic only moves forward.
    if (std::string(f.name) != "Bounce" && !f.overshoots) {
      EXPECT_TRUE(monotonic) << "Out" << f.name;
    }
  }
  // Out curves are ahead of linear early on, In curves behind it.
  for (const Family& f : kFamilies) {
    if (std::string(f.name) == "Linear") continue;
    EXPECT_GT(Evaluate(*f.out, 0.3f), 0.3f) << f.name;
    EXPECT_LT(Evaluate(*f.in, 0.3f), 0.3f) << f.name;
  }
}

}  // namespace
}  // namespace sl
