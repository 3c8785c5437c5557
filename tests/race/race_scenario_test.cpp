// Whole races on real cars from the car data, headless, on a flat road with the physics world:
// the countdown, the scripted player on the race buttons, the finish line deciding the outcome,
// and the hand-over to the interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/core/log.h"
#include "progression/saved_progress.h"
#include "race/opponent/ai_controller.h"
#include "race/opponent/follow_ai.h"
#include "race/opponent/vehicle_waypoint.h"
#include "race/race_fixture.h"
#include "vehicle/cars/car_factory.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/vehicle_parent.h"

namespace game {
namespace {

using testing::RaceFixture;
using testing::RaceOptions;

using testing::Cars;
using testing::PlayerCar;

/// An opponent driving down the road towards a waypoint beyond the finish, shifting by itself.
std::function<sl::GameObject*(sl::Engine&, int)> Opponent(int car, float speed) {
  return [car, speed](sl::Engine& e, int slot) {
    sl::GameObject* o = CarTemplate(Cars().at(static_cast<std::size_t>(car)), "AI")(e);
    o->name = "Opponent " + std::to_string(slot);
    o->GetComponentInChildren<GearboxTransmission>(true)->automatic = true;
    o->GetComponent<VehicleParent>()->brakeIsReverse = true;
    sl::GameObject* goal = e.CreateObject("Beyond the finish " + std::to_string(slot));
    goal->transform.SetPosition({4, 0, 700});
    goal->AddComponent<VehicleWaypoint>();
    auto* driver = o->AddComponent<FollowAI>();
    driver->target = goal;
    driver->speed = speed;
    driver->stopTimeReverse = 10;  // a slow launch is not a stuck car
    driver->resetReverseCount = -1;
    o->AddComponent<AI_Controller>();
    return o;
  };
}

enum class Shifting { Perfect, Early };

struct RaceRun {
  RaceFixture f{0.02f};  // one physics step a frame: the controls see every step
  double raceSeconds = 0;
  int shifts = 0;
  float highestDrag = 0;

  void Build(RaceOptions options) {
    options.physics = true;
    options.cars = {PlayerCar(Cars()[0])};
    f.Build(options);
    ASSERT_NE(f.car, nullptr);
    f.gm->Start_Acc = true;
    if (sl::GameObject* enemy = f.gm->Enemy_Car.Get())
      if (auto* recorder = enemy->GetComponent<AI_Controller>()) recorder->aiValues = &f.gm->opponentValues;
  }

  // Drives the player's car through the race buttons until it crosses the line (or `limit` s).
  void Drive(Shifting shifting, double limit = 60, bool holdUntilRivalArrives = false) {
    double lastShift = -1;
    const double begun = f.engine.Time().time;
    while (!GameManager::GameOver && f.engine.Time().time - begun < limit) {
      const bool rivalHome = f.gm->AI_Won;
      if (TriggerSystem::Timer && (!holdUntilRivalArrives || rivalHome)) {
        if (!f.gm->Accelerate_Pressed) f.ui->Btn_Accelerate_Down(nullptr);
        const float p = f.inputs->Curren_Shift_Value;
        const double now = f.engine.Time().time;
        const bool want = shifting == Shifting::Perfect
                              ? GameManager::Perfect_Prompt
                              : (p > f.inputs->Early_Shift_Value - 0.15f && p < f.inputs->Early_Shift_Value);
        if (want && now - lastShift > 0.4) {
          const int before = f.gm->CurrentGear;
          f.ui->Btn_GearUp();
          if (f.gm->CurrentGear != before) ++shifts;
          lastShift = now;
        }
      }
      highestDrag = std::max(highestDrag, f.body->drag);
      f.RunFrames(1);
    }
    raceSeconds = f.gm->startTime;
  }
};

TEST(RaceScenario, APerfectlyShiftedRaceAgainstASlowRivalIsWon) {
  RaceRun r;
  r.Build({.level = 3, .opponent = Opponent(0, 0.5f)});
  SavedProgress(r.f.store).SetCoins(0);
  r.Drive(Shifting::Perfect);
  ASSERT_TRUE(GameManager::GameOver) << "the player never reached the line";
  EXPECT_FALSE(r.f.gm->AI_Won);
  EXPECT_FALSE(TriggerSystem::Timer);
  EXPECT_EQ(r.shifts, 4) << "every gear taken in the band";
  EXPECT_GT(r.raceSeconds, 5);
  EXPECT_FLOAT_EQ(r.f.gm->playerValues.race_Time, r.f.gm->startTime);
  EXPECT_GT(r.f.gm->playerValues.top_Speed, 100);
  EXPECT_EQ(SavedProgress(r.f.store).Coins(), 200);
  EXPECT_NEAR(r.f.ui->Player_Distance->FillAmount(), 1, 0.01);
  EXPECT_EQ(r.f.ui->Txt_Position->text, "1");

  r.f.RunSeconds(12.1);
  EXPECT_EQ(r.f.ui->levelCompleteCalls, 1);
  EXPECT_EQ(r.f.ui->levelFailCalls, 0);
  // The line brakes the car with drag rising by one every 0.75 s (waits end on frame boundaries).
  EXPECT_GE(r.f.body->drag, 15);
  EXPECT_LT(r.f.car->GetComponent<VehicleParent>()->velMag, 5);
  r.f.RunSeconds(4);
  EXPECT_FLOAT_EQ(r.f.body->drag, 19);
}

TEST(RaceScenario, WaitingAtTheLineUntilTheRivalIsHomeLoses) {
  RaceRun r;
  r.Build({.level = 3, .opponent = Opponent(0, 1.0f)});
  r.Drive(Shifting::Perfect, 120, /*holdUntilRivalArrives=*/true);
  ASSERT_TRUE(GameManager::GameOver);
  EXPECT_TRUE(r.f.gm->AI_Won);
  auto* recorder = r.f.gm->Enemy_Car->GetComponent<AI_Controller>();
  EXPECT_TRUE(recorder->raceCompleted);
  EXPECT_GT(r.f.gm->opponentValues.race_Time, 5);
  EXPECT_LT(r.f.gm->opponentValues.race_Time, r.raceSeconds) << "its clock stopped at its own arrival";
  EXPECT_GT(r.f.gm->opponentValues.top_Speed, 50);
  r.f.RunSeconds(7.1);
  EXPECT_EQ(r.f.ui->levelFailCalls, 1);
  EXPECT_EQ(r.f.ui->levelCompleteCalls, 0);
  EXPECT_EQ(SavedProgress(r.f.store).Coins(), 0);
}

TEST(RaceScenario, PerfectShiftsBeatEarlyShifts) {
  std::optional<double> perfect, early;
  float earlyDrag = 0;
  for (Shifting s : {Shifting::Perfect, Shifting::Early}) {
    RaceRun run;
    run.Build({.level = 3, .opponentSlots = 0});
    run.Drive(s);
    ASSERT_TRUE(GameManager::GameOver);
    (s == Shifting::Perfect ? perfect : early) = run.raceSeconds;
    if (s == Shifting::Early) earlyDrag = run.highestDrag;
    EXPECT_GE(run.shifts, 3);
  }
  EXPECT_LT(*perfect, *early);
  EXPECT_GE(earlyDrag, 0.5f) << "early shifts are punished with drag";
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Revs the launch gauge into its green band during the countdown and starts with Return there.
TEST(RaceScenario, APerfectLaunchGetsAwayFaster) {
  std::optional<double> launched, plain;
  for (bool perfect : {true, false}) {
    SCOPED_TRACE(perfect);
    RaceRun r;
    r.Build({.level = 4, .opponentSlots = 0});
    r.f.countdownEnds = false;  // the start comes from the Return key
    r.f.EndHold();
    if (perfect) {
      r.f.gm->Accelerate_Pressed = true;
      ASSERT_TRUE(r.f.run.RunUntil([&] { return r.f.gm->Perfect_Accelerate; }, 200));
      r.f.RunFrames(15);  // well inside the band
    } else {
      r.f.RunFrames(40);
    }
    r.f.run.TapKey(r.f.run.Frame() + 1, sl::Key::Return);
    r.f.StartRace();
    EXPECT_FLOAT_EQ(r.f.motor->power, perfect ? 1.0f : r.f.gm->initialEnginePower);
    r.Drive(Shifting::Perfect);
    ASSERT_TRUE(GameManager::GameOver);
    (perfect ? launched : plain) = r.raceSeconds;
  }
  EXPECT_LT(*launched, *plain);
}

}  // namespace
}  // namespace game
