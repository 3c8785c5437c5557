// The shipped car list and the car template: prices and bands, the built tree, standing still and
// staying finite in neutral.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "vehicle/drag_strip.h"
#include "vehicle/drive_force.h"
#include "vehicle/steering_control.h"
#include "vehicle/suspension.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/wheel.h"

namespace game {
namespace {

using sl::Vector3;
using testing::DragStrip;
using testing::ShippedCars;

// Checks the shipped car list and the cars built from it: prices, wiring, the visible steering
// wheel, rest on the springs and finite numbers through neutral. Apart from the price check, the
// tests put a car on a fresh DragStrip, run frames and then read its components. Steer and
// throttle go in through VehicleParent and gear changes through GearboxTransmission. At least one
// frame runs before anything is read, since part of the car's set-up happens at start.
TEST(CarList, TenCarsInGarageOrderPricedForTheLevelsThatNeedThem) {
  const auto& cars = ShippedCars();
  ASSERT_EQ(cars.size(), 10u);
  EXPECT_EQ(cars[0].price, 0);
  std::set<std::string> names;
  for (std::size_t k = 0; k < cars.size(); ++k) {
    names.insert(cars[k].name);
    // A win pays 200; the car for level 3k + 1 has to be affordable after 3k wins.
    const int budget = 200 * 3 * static_cast<int>(k);
    EXPECT_LE(cars[k].price, budget) << "car " << k;
    EXPECT_GE(cars[k].price, budget * 8 / 10) << "car " << k << " is a bargain";
    if (k > 0) {
      EXPECT_GT(cars[k].price, cars[k - 1].price);
    }
    EXPECT_LT(cars[k].Early_Shift_Value, cars[k].Late_Shift_Value);
  }
  // The set drops duplicates, so equal sizes mean that no two cars share a name.
  EXPECT_EQ(names.size(), cars.size());
}

TEST(CarTemplate, BuildsAWiredAndTaggedTree) {
  for (const char* tag : {"Player", "AI"}) {
    DragStrip strip;
    sl::GameObject* car = strip.AddCar(ShippedCars()[2], {}, tag);
    // The tree is read after a frame has run because some of it changes at start: the sparks
    // checked at the end have left the car by then.
    strip.run.RunFrames(1);
    auto* vp = car->GetComponent<VehicleParent>();
    auto* motor = car->GetComponentInChildren<GasMotor>();
    auto* box = car->GetComponentInChildren<GearboxTransmission>();
    ASSERT_TRUE(vp && motor && box && car->GetComponent<VehicleAssist>() &&
                car->GetComponentInChildren<SteeringControl>());
    EXPECT_EQ(car->tag, tag);
    EXPECT_EQ(car->transform.Find("Body")->gameObject.tag, tag);
    EXPECT_EQ(car->transform.Find("Underside")->gameObject.tag, "Underside");
    EXPECT_EQ(motor->transform.Parent(), &car->transform) << "the engine sits right under the root";
    EXPECT_EQ(box->transform.Parent(), &car->transform) << "so does the gearbox";
    EXPECT_EQ(vp->engine.Get(), motor);

    ASSERT_EQ(motor->outputDrives.size(), 1u);
    // The motor drives the very object the gearbox reads as its input, so the pointers are
    // compared, not their values.
    EXPECT_EQ(motor->outputDrives[0].Get(), box->targetDrive.Get());
    EXPECT_EQ(motor->transmission.Get(), box);
    EXPECT_EQ(box->currentGear, box->firstGear) << "starts in first";
    // firstGear counts from 0 here, so the entry just before it in the list is neutral, with ratio
    // 0. This needs firstGear to be at least 1.
    EXPECT_EQ(box->gears[static_cast<std::size_t>(box->firstGear) - 1].ratio, 0);

    ASSERT_EQ(vp->wheels.size(), 4u);
    ASSERT_EQ(box->outputDrives.size(), 4u);
    const float sideX[4] = {-1, 1, -1, 1}, sideZ[4] = {1, 1, -1, -1};  // FL, FR, RL, RR
    for (std::size_t i = 0; i < 4; ++i) {
      const Wheel* w = vp->wheels[i].Get();
      const Suspension* s = w->suspensionParent.Get();
      // The gearbox outputs must follow the same order as the car's wheels, as index i is used for
      // both.
      EXPECT_EQ(box->outputDrives[i].Get(), s->targetDrive.Get());
      EXPECT_EQ(s->wheel.Get(), w);
      // Taken in the car's own frame, so the signs hold wherever the strip places the car:
      // negative x is left and negative z is the rear.
      const Vector3 local = car->transform.InverseTransformPoint(s->transform.Position());
      EXPECT_EQ(sl::mathf::Sign(local.x), sideX[i]) << i;
      EXPECT_EQ(sl::mathf::Sign(local.z), sideZ[i]) << i;
      EXPECT_EQ(s->flippedSideFactor, sideX[i]) << "the axle points outward";
      EXPECT_EQ(s->driveEnabled, sideZ[i] < 0) << "rear-wheel drive";
    }
    const auto* steering = car->GetComponentInChildren<SteeringControl>();
    ASSERT_EQ(steering->steeredWheels.size(), 2u);
    EXPECT_EQ(steering->steeredWheels[0].Get(), vp->wheels[0]->suspensionParent.Get());
    EXPECT_EQ(vp->sparks->transform.Parent(), nullptr) << "sparks leave the car at start";
  }
}

TEST(CarTemplate, TheSteeringWheelTurnsWhileWatchedOrWhileAColliderRidesOnIt) {
  // Unwatched, nothing but a collider on the steering wheel reads its turn.
  const struct {
    bool watched, collider, turns;
  } cases[] = {{true, false, true}, {false, false, false}, {false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "watched " << c.watched << ", collider " << c.collider);
    DragStrip strip;
    sl::GameObject* car = strip.AddCar(ShippedCars()[2]);
    auto* steering = car->GetComponentInChildren<SteeringControl>();
    ASSERT_NE(steering, nullptr);
    if (c.collider) steering->gameObject.AddComponent<sl::SphereCollider>()->radius = 0.1f;
    strip.run.GetEngine().SetWatched(c.watched);
    strip.run.RunFrames(1);  // Start
    // The reference pose is taken after the start frame and before any steering input.
    const sl::Quaternion straight = steering->transform.LocalRotation();
    for (int i = 0; i < 10; ++i) {
      car->GetComponent<VehicleParent>()->SetSteer(1);
      strip.run.RunFrames(1);
    }
    // Proves the steering itself moved, so an unchanged rotation below means the turn was not
    // shown rather than never made.
    ASSERT_GT(std::fabs(steering->steerAmount), 0.01f) << "the car steers";
    EXPECT_EQ(!(steering->transform.LocalRotation() == straight), c.turns);
    if (!c.turns) {
      // A single watched frame must be enough to catch up with the ten steered frames that went
      // unshown.
      strip.run.GetEngine().SetWatched(true);
      strip.run.RunFrames(1);
      EXPECT_FALSE(steering->transform.LocalRotation() == straight) << "watched again, it shows the steering at once";
    }
  }
}

TEST(CarTemplate, EveryCarSettlesOnItsSpringsWithoutCreeping) {
  for (std::size_t k = 0; k < ShippedCars().size(); ++k) {
    DragStrip strip;
    sl::GameObject* car = strip.AddCar(ShippedCars()[k]);
    auto* rb = car->GetComponent<sl::Rigidbody>();
    auto* vp = car->GetComponent<VehicleParent>();
    // One second lets the car drop onto its springs; the position after that is the reference for
    // the next two seconds.
    strip.run.RunSeconds(1);
    const Vector3 at = rb->Position();
    EXPECT_EQ(vp->groundedWheels, 4) << "car " << k;
    EXPECT_LT(rb->Velocity().Magnitude(), 0.01f) << "car " << k;
    strip.run.RunSeconds(2);
    // Stricter than the speed check above: creeping at just under 0.01 m/s would pass that one but
    // cover almost 2 cm in two seconds.
    EXPECT_LT(Vector3::Distance(rb->Position(), at), 0.01f) << "car " << k;
    EXPECT_LT(std::fabs(rb->Position().y - at.y), 0.002f) << "car " << k << " bobs";
  }
}

// Every drive record of the car and its body stay finite.
bool CarIsFinite(const sl::GameObject& car) {
  for (const DriveForce* d : car.GetComponentsInChildren<DriveForce>())
    if (!std::isfinite(d->rpm) || !std::isfinite(d->torque) || !std::isfinite(d->feedbackRPM)) return false;
  for (const Wheel* w : car.GetComponentsInChildren<Wheel>())
    if (!std::isfinite(w->rawRPM) || !std::isfinite(w->currentRPM) || !std::isfinite(w->forwardSlip)) return false;
  const auto* rb = car.GetComponent<sl::Rigidbody>();
  // One sum covers all nine components: a NaN or an infinity in any term leaves the sum
  // non-finite, and opposite infinities add up to NaN.
  const Vector3 p = rb->Position(), v = rb->Velocity(), w = rb->AngularVelocity();
  const auto* motor = car.GetComponentInChildren<GasMotor>();
  return std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z + w.x + w.y + w.z) && std::isfinite(motor->targetPitch);
}

TEST(CarTemplate, NeutralAndZeroRatiosNeverMakeNaN) {
  CarSpec allNeutral = ShippedCars()[3];
  // With every ratio 0, the shift back into gear lands on a zero ratio too, so the car never gets
  // a real gear.
  allNeutral.gearRatios = {0, 0, 0, 0};
  struct Case {
    const char* name;
    CarSpec spec;
    bool automatic;
  } cases[] = {{"in and out of neutral", ShippedCars()[3], false},
               {"automatic through neutral", ShippedCars()[3], true},
               {"every ratio 0", allNeutral, false}};
  for (const Case& c : cases) {
    DragStrip strip;
    sl::GameObject* car = strip.AddCar(c.spec);
    auto* vp = car->GetComponent<VehicleParent>();
    auto* box = car->GetComponentInChildren<GearboxTransmission>();
    box->automatic = c.automatic;
    strip.run.RunFrames(25);
    vp->SetAccel(1);
    for (int i = 0; i < 400; ++i) {
      // Rolling at speed, drop into neutral every half second and back into gear.
      if (i % 50 == 0) box->ShiftToGear(1);
      // The automatic is put back in gear 2, the lowest above neutral, while the manual cases go
      // straight to 3.
      if (i % 50 == 25) box->ShiftToGear(c.automatic ? 2 : 3);
      strip.run.RunFrames(1);
      // Checked after every step, so the message names the first step that goes bad, before the
      // bad value can spread further.
      ASSERT_TRUE(CarIsFinite(*car)) << c.name << " step " << i;
    }
  }
}

}  // namespace
}  // namespace game
