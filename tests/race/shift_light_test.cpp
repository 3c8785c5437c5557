// The shift light's rule: where the engine stands against the perfect band, and how many lamps
// that lights.
#include <gtest/gtest.h>

#include "race/shift_light.h"

namespace game {
namespace {

using Stage = ShiftLight::Stage;

TEST(ShiftLightRule, FillsTowardsTheBandFlashesInItAndStaysLitPastIt) {
  // A band of 0.7..0.85 with the lamps filling over the 0.2 below it.
  struct Case {
    float pitch;
    Stage stage;
    float fill;
  };
  const Case cases[] = {
      {0.0f, Stage::Below, 0},
      {0.5f, Stage::Below, 0},  // the approach begins at 0.5
      {0.55f, Stage::Approaching, 0.25f},
      {0.6f, Stage::Approaching, 0.5f},
      {0.69f, Stage::Approaching, 0.95f},
      {0.7f, Stage::InBand, 1},
      {0.78f, Stage::InBand, 1},
      {0.85f, Stage::InBand, 1},  // bounds included
      {0.86f, Stage::Past, 1},
      {1.2f, Stage::Past, 1},
  };
  for (const Case& c : cases) {
    const ShiftLight::Reading r = ShiftLight::Read(c.pitch, 0.7f, 0.85f, 0.2f);
    EXPECT_EQ(r.stage, c.stage) << "pitch " << c.pitch;
    EXPECT_NEAR(r.fill, c.fill, 1e-4) << "pitch " << c.pitch;
  }
  EXPECT_EQ(ShiftLight::Read(0.69f, 0.7f, 0.85f, 0).stage, Stage::Below) << "no approach: dark until the band";
}

TEST(ShiftLightRule, TheFirstLampComesOnWithTheFillAndTheLastOnlyWhenFull) {
  struct Case {
    float fill;
    int lit;
  };
  const Case cases[] = {{0, 0}, {0.01f, 1}, {1.0f / 7, 1}, {0.15f, 2}, {0.5f, 4}, {0.99f, 7}, {1, 7}};
  for (const Case& c : cases) EXPECT_EQ(ShiftLight::LampsLit(c.fill, 7), c.lit) << "fill " << c.fill;
  EXPECT_EQ(ShiftLight::LampsLit(0.5f, 0), 0);
}

}  // namespace
}  // namespace game
