// The ten cars on a flat quarter mile: times, the perfect band, shift timing, lane keeping and
// the garage's performance bars. Every run is computed once and shared by the checks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vehicle/drag_strip.h"

namespace game {
namespace {

using testing::DragStrip;
using testing::DriveQuarterMile;
using testing::RunResult;
using testing::ShiftPolicy;
using testing::ShippedCars;

// The suite set-up fills these members by position, so their order must match the order of its
// DriveQuarterMile calls. The members share one type, so a swap would still compile and the checks
// would quietly read the wrong policy.
struct CarRuns {
  RunResult perfect, early, late, held, boosted;
};

// Entry k of Runs() belongs to ShippedCars()[k]; the checks rely on that shared index. The tests
// only read the results, so they can run in any order.
class Tuning : public ::testing::Test {
 protected:
  // googletest calls this once before the first test of the suite, so the five simulated runs per
  // car are paid for once, not per test.
  static void SetUpTestSuite() {
    runs_ = new std::vector<CarRuns>();
    for (const CarSpec& car : ShippedCars()) {
      runs_->push_back({DriveQuarterMile(car, ShiftPolicy::AtBandEntry), DriveQuarterMile(car, ShiftPolicy::Early),
                        DriveQuarterMile(car, ShiftPolicy::Late), DriveQuarterMile(car, ShiftPolicy::HoldThroughBand),
                        DriveQuarterMile(car, ShiftPolicy::AtBandEntry, {.boostAfterShifts = true})});
    }
  }
  static void TearDownTestSuite() {
    delete runs_;
    // Null again after the delete, so nothing keeps a dangling pointer and a repeated suite starts
    // from a new vector.
    runs_ = nullptr;
  }
  static const std::vector<CarRuns>& Runs() { return *runs_; }

 private:
  // Static because googletest makes a new fixture object for each test, while the runs have to
  // outlive them.
  static inline std::vector<CarRuns>* runs_ = nullptr;
};

TEST_F(Tuning, EachCarCoversTheQuarterMileFasterThanTheOneBefore) {
  ASSERT_EQ(Runs().size(), 10u);
  // front() and back() need a non-empty vector, which the ASSERT above guarantees.
  const float first = Runs().front().perfect.quarterMileTime, last = Runs().back().perfect.quarterMileTime;
  // Without the race's boosts (a perfect race is about two seconds quicker).
  EXPECT_GE(first, 15);
  EXPECT_LE(first, 18);
  EXPECT_GE(last, 10);
  EXPECT_LE(last, 13);
  for (std::size_t k = 0; k < Runs().size(); ++k) {
    const RunResult& r = Runs()[k].perfect;
    // A run that misses 402 m keeps the time 0, which would pass the "faster than the one before"
    // check below, so it is ruled out here.
    EXPECT_GT(r.quarterMileTime, 0) << "car " << k << " never got there";
    EXPECT_EQ(r.topGearReached, 5) << "car " << k;
    if (k > 0) {
      EXPECT_LT(r.quarterMileTime, Runs()[k - 1].perfect.quarterMileTime) << "car " << k;
    }
  }
}

TEST_F(Tuning, TargetPitchStaysInRangeWithAndWithoutBoost) {
  for (std::size_t k = 0; k < Runs().size(); ++k) {
    for (const RunResult* r : {&Runs()[k].perfect, &Runs()[k].boosted}) {
      // fmin and fmax skip a NaN operand, so a NaN pitch would leave the two extremes looking
      // normal; only this flag shows it.
      EXPECT_TRUE(r->finite) << "car " << k;
      EXPECT_GE(r->minPitch, 0) << "car " << k;
      EXPECT_LE(r->maxPitch, 1.25f) << "car " << k;
    }
  }
}

TEST_F(Tuning, EveryGearStaysInThePerfectBandLongEnoughToHit) {
  for (std::size_t k = 0; k < Runs().size(); ++k) {
    // The top gears are tall: without the race's boosts the strip ends before the revs of 4th
    // and 5th have crossed the band. The balance test measures every gear shifted out of in a race.
    const std::vector<float>& band = Runs()[k].held.bandSeconds;
    // The held run shifts only after the pitch has left the band, so it measures the full
    // crossing. Time is added in steps of 0.02 s, so 0.35 s takes 18 steps.
    for (int gear = 0; gear < 3; ++gear)
      EXPECT_GE(band[static_cast<std::size_t>(gear)], 0.35f) << "car " << k << " gear " << gear + 1;
  }
}

TEST_F(Tuning, ShiftingEarlyOrLateCostsTime) {
  for (std::size_t k = 0; k < Runs().size(); ++k) {
    const CarRuns& r = Runs()[k];
    // A run that never finishes has the time 0 and fails here as well.
    EXPECT_GT(r.early.quarterMileTime, r.perfect.quarterMileTime + 0.05f) << "car " << k;
    EXPECT_GT(r.late.quarterMileTime, r.perfect.quarterMileTime + 0.05f) << "car " << k;
  }
}

TEST_F(Tuning, CarsKeepTheirLane) {
  for (std::size_t k = 0; k < Runs().size(); ++k)
    for (const RunResult* r : {&Runs()[k].perfect, &Runs()[k].early, &Runs()[k].late, &Runs()[k].boosted})
      EXPECT_LT(r->maxLaneError, 0.5f) << "car " << k;
}

TEST_F(Tuning, GarageBarsFollowTheMeasuredPerformance) {
  // Bars relative to the fiercest car match the measured ratios: mean acceleration over the
  // quarter mile (∝ 1 / t²) and trap speed.
  const CarSpec& top = ShippedCars().back();
  const RunResult& topRun = Runs().back().perfect;
  for (std::size_t k = 0; k < Runs().size(); ++k) {
    const CarSpec& car = ShippedCars()[k];
    const RunResult& r = Runs()[k].perfect;
    // From a standing start the distance is a·t²/2, so the ratio of accelerations is the inverse
    // ratio of the times, squared: 12 s against 15 s gives 0.8² = 0.64.
    const float accel = std::pow(topRun.quarterMileTime / r.quarterMileTime, 2.0f);
    const float speed = r.trapSpeed / topRun.trapSpeed;
    // The tolerance is a tenth of the measured ratio, not a fixed amount: for 0.64 the bars may
    // give 0.576 to 0.704.
    EXPECT_NEAR(car.acceleration / top.acceleration, accel, 0.1f * accel) << "car " << k;
    EXPECT_NEAR(car.topSpeed / top.topSpeed, speed, 0.1f * speed) << "car " << k;
    if (k > 0) {
      EXPECT_GT(car.acceleration, ShippedCars()[k - 1].acceleration) << "car " << k;
      EXPECT_GT(car.topSpeed, ShippedCars()[k - 1].topSpeed) << "car " << k;
      EXPECT_GE(car.handling, ShippedCars()[k - 1].handling) << "car " << k;
    }
  }
}

TEST(TuningStability, AYawKickAtTopSpeedDiesOut) {
  const CarSpec& car = ShippedCars().back();
  DragStrip strip;
  sl::GameObject* root = strip.AddCar(car);
  auto* vp = root->GetComponent<VehicleParent>();
  auto* rb = root->GetComponent<sl::Rigidbody>();
  auto* motor = root->GetComponentInChildren<GasMotor>();
  auto* gearbox = root->GetComponentInChildren<GearboxTransmission>();
  strip.run.RunFrames(50);
  vp->SetAccel(1);
  // Accelerates to 55 m/s, shifting up at the start of the band. The shiftTime test keeps a second
  // shift from being asked for while one is still running.
  while (rb->Velocity().z < 55) {
    strip.run.RunFrames(1);
    if (gearbox->shiftTime == 0 && motor->targetPitch >= car.Early_Shift_Value &&
        gearbox->currentGear < static_cast<int>(gearbox->gears.size()) - 1)
      gearbox->Shift(1);
    // Ends the test after 30 simulated seconds if the car never gets to 55 m/s; without it the
    // loop would not end.
    ASSERT_LT(strip.run.GetEngine().Time().time, 30);
  }
  // The throttle stays down. The sideways speed is sampled 0.2 s after the kick, once the yaw has
  // had time to cause some, and compared with its value 1.8 s later.
  rb->SetAngularVelocity({0, 0.05f, 0});
  strip.run.RunFrames(10);
  const float slide = std::fabs(vp->localVelocity.x);
  strip.run.RunFrames(90);
  EXPECT_LT(std::fabs(rb->AngularVelocity().y), 0.002f);
  EXPECT_LT(std::fabs(vp->localVelocity.x), slide * 0.2f) << "the slide dies out too";
}

TEST(TuningStability, BoostRevsPastTheLimiterButStaysBelow125) {
  // Held in third with the boost on, the wheels end up turning at the boosted engine target.
  for (const CarSpec* car : {&ShippedCars().front(), &ShippedCars().back()}) {
    DragStrip strip;
    sl::GameObject* root = strip.AddCar(*car);
    auto* vp = root->GetComponent<VehicleParent>();
    auto* motor = root->GetComponentInChildren<GasMotor>();
    auto* box = root->GetComponentInChildren<GearboxTransmission>();
    strip.run.RunFrames(50);
    box->ShiftToGear(box->firstGear + 2);
    vp->SetAccel(1);
    // One frame with the button up comes first, so the hold below starts with a fresh press.
    vp->SetBoost(false);
    strip.run.RunFrames(1);
    vp->SetBoost(true);
    float top = 0;
    for (int i = 0; i < 1000; ++i) {
      strip.run.RunFrames(1);
      top = std::fmax(top, motor->targetPitch);
    }
    // Checked after 1000 steps, or 20 s, so the boost must have lasted through the whole
    // measurement.
    EXPECT_TRUE(motor->boosting) << car->name;
    EXPECT_GT(top, 1.02f) << car->name;
    EXPECT_LE(top, 1.25f) << car->name;
  }
}

TEST(TuningStability, SameRunSameResult) {
  // Each call builds its own strip and car, so exact equality also shows that no state leaks from
  // the first run into the second.
  const RunResult a = DriveQuarterMile(ShippedCars()[4], ShiftPolicy::AtBandEntry);
  const RunResult b = DriveQuarterMile(ShippedCars()[4], ShiftPolicy::AtBandEntry);
  EXPECT_EQ(a.quarterMileTime, b.quarterMileTime);
  EXPECT_EQ(a.trapSpeed, b.trapSpeed);
  EXPECT_EQ(a.maxLaneError, b.maxLaneError);
}

}  // namespace
}  // namespace game
