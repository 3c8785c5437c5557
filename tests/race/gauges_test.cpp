// The launch gauge (needle, sound, smoke, shake, green band) and the progress bars with the
// position read-out.
#include <gtest/gtest.h>

#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "race/gauges.h"
#include "race/race_fixture.h"

namespace game {
namespace {

using testing::RaceFixture;
using testing::RaceOptions;

struct LaunchFixture : ::testing::Test {
  RaceFixture f{1.0f / 60};  // at 60 Hz the needle moves half a degree a frame
  void SetUp() override {
    f.Build();                // band 300..320
    f.countdownEnds = false;  // the gauge stops at the race start
  }
  void Hold(int frames) {
    f.gm->Accelerate_Pressed = true;
    f.RunFrames(frames);
  }
  void Release(int frames) {
    f.gm->Accelerate_Pressed = false;
    f.RunFrames(frames);
  }
  bool SmokePlaying() const {
    bool any = false;
    for (const auto& p : f.launchGauge->smokeParticles) any = any || p->IsPlaying();
    return any;
  }
};

TEST_F(LaunchFixture, HoldingWindsTheNeedleToFullRevsIn150FramesAndReleasingUnwindsIt) {
  ASSERT_EQ(f.launchGauge->smokeParticles.size(), 2u) << "both systems of the car's TireSmoke";
  Hold(150);
  EXPECT_FLOAT_EQ(f.launchGauge->CurrentValue, -75);
  EXPECT_NEAR(f.launchGauge->Accelerate_Value, 285, 1e-3);
  EXPECT_NEAR(f.launchGauge->_AS->pitch, 1.75f, 1e-4);
  EXPECT_TRUE(SmokePlaying());
  Hold(20);
  EXPECT_NEAR(f.launchGauge->Accelerate_Value, 285, 1e-3) << "held at full revs";
  Release(149);
  EXPECT_NEAR(f.launchGauge->Accelerate_Value, 359.5f, 1e-3);
  Release(1);
  EXPECT_FLOAT_EQ(f.launchGauge->Accelerate_Value, 0);
  EXPECT_FLOAT_EQ(f.launchGauge->_AS->pitch, 0.75f);
  EXPECT_FALSE(SmokePlaying());
}

TEST_F(LaunchFixture, AtRestThePitchIsLowAndNoSmokePlays) {
  f.RunFrames(10);
  EXPECT_FLOAT_EQ(f.launchGauge->Accelerate_Value, 0);
  EXPECT_FLOAT_EQ(f.launchGauge->_AS->pitch, 0.75f);
  EXPECT_FALSE(SmokePlaying());
  EXPECT_TRUE(f.launchGauge->_AS->PlayCount() > 0) << "the rev sound starts with the gauge";
}

TEST_F(LaunchFixture, TheBandDecidesNeedleIndicatorAndPerfectLaunch) {
  struct Case {
    int frames;  // held from rest; the read-back is 360 − frames / 2
    float reading;
    const char* needle;
    const char* indicator;  // "" = no sprite, indicator hidden
    bool perfect;
  };
  const Case cases[] = {
      {100, 310, "green", "perfect", true},
      {70, 325, "blue", "early", false},
      {140, 290, "red", "late", false},
      {40, 340, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    f.launchGauge->CurrentValue = 0;
    f.launchGauge->transform.SetLocalEulerAngles({0, 0, 0});
    f.launchGauge->needle->sprite.clear();
    Hold(c.frames);
    EXPECT_NEAR(f.launchGauge->Accelerate_Value, c.reading, 1e-3);
    EXPECT_EQ(f.launchGauge->needle->sprite, c.needle);
    EXPECT_EQ(f.launchGauge->indicator->sprite, c.indicator);
    EXPECT_EQ(f.launchGauge->indicator->gameObject.ActiveSelf(), std::string(c.indicator) != "");
    EXPECT_EQ(f.gm->Perfect_Accelerate, c.perfect);
    EXPECT_EQ(GameManager::Perfect_Prompt, c.perfect);
  }
}

TEST_F(LaunchFixture, LeavingTheBandDropsThePerfectLaunchAtOnce) {
  Hold(100);
  ASSERT_TRUE(f.gm->Perfect_Accelerate);
  Hold(40);  // 290: past the band
  EXPECT_FALSE(f.gm->Perfect_Accelerate);
  f.gm->Start_Input();
  EXPECT_FALSE(GameManager::Give_Boost) << "only the band at the moment of release counts";
}

TEST_F(LaunchFixture, TheCameraShakesWithTheRevs) {
  const float initial = f.shake->shake;  // as authored
  Hold(100);                             // 310
  EXPECT_NEAR(f.shake->shake, initial * 310 / 40, 1e-4);
  Release(200);
  EXPECT_NEAR(f.shake->shake, initial * 359.5f / 40, 1e-3) << "at rest the shake keeps its last amount";
}

TEST_F(LaunchFixture, TheRaceStartHidesAndStopsTheGauge) {
  f.gm->Start_Input();
  Hold(10);
  EXPECT_FLOAT_EQ(f.launchGauge->CurrentValue, 0);
}

// The needle moves half a degree per 1/60 s whatever the refresh rate, and not at all while
// the game is paused.
TEST(LaunchGauge, TheGreenBandLastsAsLongAtEveryRefreshRate) {
  double seconds[2] = {};
  const float rates[2] = {60, 144};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(rates[k]);
    RaceFixture f(1.0f / rates[k]);
    f.Build();  // band 300..320: wound 40..60 degrees, 20 degrees at 30 degrees a second
    f.countdownEnds = false;
    f.gm->Accelerate_Pressed = true;
    int green = 0;
    for (int i = 0; i < 3 * static_cast<int>(rates[k]); ++i) {
      f.RunFrames(1);
      green += f.gm->Perfect_Accelerate ? 1 : 0;
    }
    seconds[k] = green / static_cast<double>(rates[k]);
    EXPECT_NEAR(seconds[k], 2.0 / 3.0, 1.0 / 60);

    const float held = f.launchGauge->Accelerate_Value;
    f.engine.SetTimeScale(0);
    f.gm->Accelerate_Pressed = false;
    f.RunFrames(30);
    EXPECT_FLOAT_EQ(f.launchGauge->Accelerate_Value, held) << "paused: the needle stays";
  }
  EXPECT_NEAR(seconds[0], seconds[1], 1.0 / 60);
}

// ---------------------------------------------------------------- progress bars

/// A started race whose two cars were held 400 m from the finish; returns the rival.
sl::GameObject* StartFrom400m(RaceFixture& f) {
  f.Build({.level = 2});
  f.StartRace();
  f.distances->Player_TotalDistance = 400;
  f.distances->Enemy_TotalDistance = 400;
  return f.gm->Enemy_Car.Get();
}

TEST(ProgressBars, FillWithTheShareOfTheStartingDistanceCovered) {
  RaceFixture f;
  sl::GameObject* enemy = StartFrom400m(f);
  f.car->transform.SetPosition({0, 0, 300});  // 100 m from the finish
  enemy->transform.SetPosition({0, 0, 200});
  f.RunFrames(1);
  EXPECT_NEAR(f.ui->Player_Distance->FillAmount(), 0.75f, 1e-5);
  EXPECT_NEAR(f.ui->Enemy_Distance->FillAmount(), 0.5f, 1e-5);
  EXPECT_EQ(f.ui->Txt_Position->text, "1");
  EXPECT_EQ(f.ui->Txt_Suffix->text, "st");

  enemy->transform.SetPosition({0, 0, 300});  // level: shown as 2nd
  f.RunFrames(1);
  EXPECT_EQ(f.ui->Txt_Position->text, "2");
  EXPECT_EQ(f.ui->Txt_Suffix->text, "nd");

  f.car->transform.SetPosition({0, 0, -100});  // behind the start: the bar stays empty
  f.RunFrames(1);
  EXPECT_FLOAT_EQ(f.ui->Player_Distance->FillAmount(), 0);
  EXPECT_EQ(f.ui->Txt_Position->text, "2");
}

// A rival past the line (a jet flies on over it, a car runs on) has finished: its bar stays full
// and the player stays behind it, however far it goes.
TEST(ProgressBars, ARivalPastTheLineStaysFullAndAhead) {
  RaceFixture f;
  sl::GameObject* enemy = StartFrom400m(f);
  f.car->transform.SetPosition({0, 0, 390});
  for (const float z : {400.0f, 450.0f, 800.0f}) {
    enemy->transform.SetPosition({4, 8.8f, z});
    f.RunFrames(1);
    EXPECT_FLOAT_EQ(f.ui->Enemy_Distance->FillAmount(), 1) << z;
    EXPECT_EQ(f.ui->Txt_Position->text, "2") << z;
  }
  EXPECT_NEAR(f.ui->Player_Distance->FillAmount(), 0.975f, 1e-5);
}

TEST(ProgressBars, FreezeOnceThePlayerHasFinished) {
  RaceFixture f;
  f.Build({.level = 2});
  f.StartRace();
  f.car->transform.SetPosition({0, 0, 200});
  f.RunFrames(1);
  const float fill = f.ui->Player_Distance->FillAmount();
  GameManager::GameOver = true;
  f.car->transform.SetPosition({0, 0, 390});
  f.RunFrames(2);
  EXPECT_FLOAT_EQ(f.ui->Player_Distance->FillAmount(), fill);
}

TEST(ProgressBars, WithoutAMeasuredOpponentTheBarKeepsItsFillAndNoPositionShows) {
  for (bool tutorial : {true, false}) {
    SCOPED_TRACE(tutorial);
    RaceFixture f;
    if (tutorial) {
      f.Build({.level = 1, .tutorial = true});
    } else {
      f.Build({.level = 7, .opponentSlots = 3});
    }
    f.ui->Txt_Position->text = "-";
    f.StartRace();
    f.car->transform.SetPosition({0, 0, 100});
    f.RunFrames(1);
    EXPECT_GT(f.ui->Player_Distance->FillAmount(), 0.2f);
    EXPECT_FLOAT_EQ(f.ui->Enemy_Distance->FillAmount(), 0);
    EXPECT_EQ(f.ui->Txt_Position->text, "-");
  }
}

TEST(HeldAngles, SetsAgainWhateverIsNotStillWhatTheSameAnglesGave) {
  sl::HeadlessRuntime run;
  sl::GameObject& mark = *run.GetEngine().CreateObject("Mark");
  sl::GameObject& other = *run.GetEngine().CreateObject("Other Mark");
  HeldAngles held;
  const sl::Vector3 a{0, 0, -30}, b{0, 0, -31.5f};
  const auto holds = [](const sl::GameObject& o, sl::Vector3 angles) {
    return o.transform.LocalRotation() == sl::Quaternion::Euler(angles).Normalized();
  };

  held.Set(mark, a);
  ASSERT_TRUE(holds(mark, a));
  const std::uint64_t version = mark.transform.Version();
  held.Set(mark, a);
  EXPECT_EQ(mark.transform.Version(), version) << "the same angles again: nothing to do";

  // Turned by something else in between: the same angles put it back.
  mark.transform.SetLocalEulerAngles({0, 0, 45});
  held.Set(mark, a);
  EXPECT_TRUE(holds(mark, a));
  // Other angles, and the same angles on another object.
  held.Set(mark, b);
  EXPECT_TRUE(holds(mark, b));
  held.Set(other, b);
  EXPECT_TRUE(holds(other, b));
  // -0 and 0 are different angles to it (they may give different bits).
  held.Set(mark, {0, 0, 0});
  const std::uint64_t zero = mark.transform.Version();
  held.Set(mark, {0, 0, -0.0f});
  EXPECT_NE(mark.transform.Version(), zero);
}

}  // namespace
}  // namespace game
