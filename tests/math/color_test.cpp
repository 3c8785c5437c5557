/*
 * Checks how Color blends, compares and fills in a missing alpha.
 */
#include "platform/math/color.h"

#include <gtest/gtest.h>

namespace sl {
namespace {

TEST(Color, LerpBlendsEveryChannelIncludingAlphaAndClamps) {
  EXPECT_EQ(Color::Lerp(Color::Clear(), Color::White(), 0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f));
  // Red falls to 1 - 0.25 = 0.75, blue rises to 0.25, and alpha stays 1 because both ends are
  // opaque.
  EXPECT_EQ(Color::Lerp(Color::Red(), Color::Blue(), 0.25f), Color(0.75f, 0.0f, 0.25f, 1.0f));
  EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 2.0f), Color::White());
  EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), -1.0f), Color::Black());
  EXPECT_NE(Color::Black(), Color::Clear());  // alpha takes part in ==
  EXPECT_EQ(Color(0.2f, 0.4f, 0.6f).a, 1.0f);
}

}  // namespace
}  // namespace sl
