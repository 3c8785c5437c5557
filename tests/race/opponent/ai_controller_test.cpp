// The opponent's race recorder: top speed in read-out units, race time while recording only.
#include <gtest/gtest.h>

#include <algorithm>

#include "opponent_fixture.h"
#include "race/opponent/ai_controller.h"

namespace game::testing {
namespace {

// Puts an AI_Controller on a bare car, sets the car's speed by hand and checks the racerValues
// record after frames of 0.02 s. The shared fixture hands the recorder its own record, while the
// last test assigns none and reads the one the recorder holds itself. The recorder starts with
// raceCompleted set, so a test has to clear it before time or speed is written; setting it again
// freezes both.
struct Recorder : OpponentTest {
  BareCar car = MakeCar({0, 0, 0});
  AI_Controller* rec = nullptr;
  racerValues record;

  Recorder() {
    sl::Engine::BuildScope scope(engine);
    rec = car.root->AddComponent<AI_Controller>();
    rec->aiValues = &record;
  }
};

TEST_F(Recorder, FindsItsCarAndRecordsNothingUntilTheRaceStarts) {
  car.SetMotion(30);
  run.RunFrames(20);
  EXPECT_EQ(rec->VP.Get(), car.vp);
  EXPECT_TRUE(rec->raceCompleted);
  EXPECT_FLOAT_EQ(record.race_Time, 0);
  EXPECT_FLOAT_EQ(record.top_Speed, 0);
}

TEST_F(Recorder, TopSpeedIsTheHighestReadOutAndNeverFalls) {
  rec->raceCompleted = false;
  // 20 m/s is the peak, at 20 * 3.35541 = 67.108 in the read-out. The 12, 0 and 19.5 after it must
  // leave the record there while currentSpeed still follows the car.
  const float speeds[] = {5, 20, 12, 0, 19.5f};
  float top = 0;
  for (float v : speeds) {
    car.SetMotion(v);
    run.RunFrames(3);
    top = std::max(top, v * 2.23694f * 1.5f);
    EXPECT_NEAR(rec->currentSpeed, v * 2.23694f * 1.5f, 1e-3f);
    EXPECT_NEAR(record.top_Speed, top, 1e-3f);
  }
  EXPECT_NEAR(record.top_Speed, 20 * 3.35541f, 1e-3f);
}

TEST_F(Recorder, RaceTimeStopsExactlyWhenTheRaceIsCompleted) {
  run.RunFrames(10);
  rec->raceCompleted = false;
  car.SetMotion(25);
  run.RunFrames(150);  // 3 s
  EXPECT_NEAR(record.race_Time, 3.0f, 1e-4f);
  rec->raceCompleted = true;
  const float atFinish = record.race_Time;
  const float topAtFinish = record.top_Speed;
  car.SetMotion(60);
  run.RunFrames(100);
  EXPECT_FLOAT_EQ(record.race_Time, atFinish);
  EXPECT_FLOAT_EQ(record.top_Speed, topAtFinish);
  EXPECT_FLOAT_EQ(rec->startTime, atFinish);
}

TEST_F(Recorder, RaceTimeIsGameTimeAndHoldsUnderPause) {
  rec->raceCompleted = false;
  run.RunFrames(50);
  engine.SetTimeScale(0);
  run.RunFrames(50);
  EXPECT_NEAR(record.race_Time, 1.0f, 1e-4f);
  // At half scale 50 frames add 0.5 s to the 1.0 s already recorded; the paused 50 added nothing.
  engine.SetTimeScale(0.5f);
  run.RunFrames(50);
  EXPECT_NEAR(record.race_Time, 1.5f, 1e-4f);
}

TEST_F(OpponentTest, WithoutARecordFromTheRaceItKeepsItsOwn) {
  BareCar car = MakeCar({0, 0, 0});
  AI_Controller* rec = car.root->AddComponent<AI_Controller>();
  rec->raceCompleted = false;
  car.SetMotion(10);
  run.RunFrames(5);
  ASSERT_NE(rec->aiValues, nullptr);
  EXPECT_NEAR(rec->aiValues->top_Speed, 10 * 3.35541f, 1e-3f);
  EXPECT_NEAR(rec->aiValues->race_Time, 0.1f, 1e-5f);
}

}  // namespace
}  // namespace game::testing
