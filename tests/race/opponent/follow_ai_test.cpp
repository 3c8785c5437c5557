// The waypoint driver: route progression and speed targets, the inputs it gives for a target,
// line of sight, reversing and the two resets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "opponent_fixture.h"
#include "platform/core/layers.h"
#include "platform/math/mathf.h"

namespace game::testing {
namespace {

using sl::Quaternion;
using sl::Vector3;

// Places waypoints or plain markers around a bare car, sets its motion by hand, runs 0.02 s frames
// and reads back the inputs and state the driver leaves. Set-up goes in the MakeCar callback so
// that the driver has its target and settings before the first frame, which initialises the
// target. Tests that don't call AddPhysics have no moving world: the speed given to the car feeds
// the driver's decisions but leaves the car where it was placed. Distances therefore stay fixed
// unless a test moves something or the driver puts the car back.
constexpr float kStep = 0.02f;

// ---------------------------------------------------------------- route progression

struct SpeedChange {
  const char* name;
  float initialSpeed;
  float fromSpeed;  // the driver's speed while heading for the first point
  float nextSpeed;  // speed factor of the point after it
  float expectSpeed;
  float expectBrakeTime;  // right after passing, before this step's decay
};

// The new speed is the next point's factor times initialSpeed, not times the current speed. When
// that is a slowdown, the brake time is the old speed divided by the new one: from 0.8 with factor
// 0.25 the speed becomes 0.25 * 0.8 = 0.2 and the brake time 0.8 / 0.2 = 4 s. An equal or higher
// new speed gives 0.
class WaypointSpeeds : public OpponentTest, public ::testing::WithParamInterface<SpeedChange> {};

TEST_P(WaypointSpeeds, PassingAPointTakesTheNextPointsSpeedAndBrakesForASlowDown) {
  const SpeedChange c = GetParam();
  VehicleWaypoint* b = MakeWaypoint("B", {0, 0, 200}, 5, c.nextSpeed);
  VehicleWaypoint* a = MakeWaypoint("A", {0, 0, 10}, 5, 1, b);
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) {
    k.ai->target = &a->gameObject;
    k.ai->speed = c.initialSpeed;
  });
  // This frame lets the driver take c.initialSpeed as its base and initialise A as its target. At
  // 10 m the car is outside A's radius of 5, so the point isn't passed yet.
  run.RunFrames(1);
  ASSERT_EQ(car.ai->target.Get(), &a->gameObject);
  car.ai->speed = c.fromSpeed;

  // The distance to A is now 4, less than its radius of 5, so the next frame moves the target on
  // to B.
  car.root->transform.SetPosition({0, 0, 6});  // inside A's radius
  car.SetMotion(15);
  run.RunFrames(1);

  EXPECT_EQ(car.ai->target.Get(), &b->gameObject);
  EXPECT_FLOAT_EQ(car.ai->prevSpeed, c.fromSpeed);
  EXPECT_FLOAT_EQ(car.ai->speed, c.expectSpeed);
  // The passing frame also counts down one step, so a brake time of 2 reads 1.98 here. Zero isn't
  // taken below zero.
  const float expected = c.expectBrakeTime > 0 ? c.expectBrakeTime - kStep : 0;
  // An infinite brake time stays infinite after the step is taken off. It needs its own branch
  // because the difference of two infinities is NaN, which EXPECT_NEAR can't accept.
  if (std::isinf(c.expectBrakeTime)) {
    EXPECT_TRUE(std::isinf(car.ai->brakeTime));
    EXPECT_FLOAT_EQ(car.vp->brakeInput, 1);
  } else {
    EXPECT_NEAR(car.ai->brakeTime, expected, 1e-5f);
  }
  // A stop followed by a stop would be 0 / 0 if the speeds were divided without looking. A NaN
  // would then pass through the brake time into the inputs.
  EXPECT_FALSE(std::isnan(car.vp->brakeInput));
  EXPECT_FALSE(std::isnan(car.vp->accelInput));
}

INSTANTIATE_TEST_SUITE_P(Cases, WaypointSpeeds,
                         ::testing::Values(SpeedChange{"HalfSpeedBrakesTwoSeconds", 1, 1, 0.5f, 0.5f, 2},
                                           SpeedChange{"FasterPointNoBraking", 0.5f, 0.5f, 2, 1, 0},
                                           SpeedChange{"SameSpeedNoBraking", 1, 1, 1, 1, 0},
                                           SpeedChange{"ScaledByInitialSpeed", 0.8f, 0.8f, 0.25f, 0.2f, 4},
                                           SpeedChange{"StopPointBrakesFully", 1, 1, 0, 0, sl::mathf::kInfinity},
                                           SpeedChange{"StoppedBeforeAndAfterNoNaN", 0, 0, 0, 0, 0}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The brake input falls in step with the remaining brake time, at 0.2 for each second left: 2 s
// give 0.4 and 1 s gives 0.2. Tolerances of 0.005 cover the 0.004 that a single step changes.
TEST_F(OpponentTest, BrakingAfterAHalfSpeedPointFallsFromPointFourToZeroOverTwoSeconds) {
  VehicleWaypoint* b = MakeWaypoint("B", {0, 0, 500}, 5, 0.5f);
  VehicleWaypoint* a = MakeWaypoint("A", {0, 0, 3}, 5, 1, b);
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) { k.ai->target = &a->gameObject; });
  car.SetMotion(30);
  run.RunFrames(1);
  ASSERT_EQ(car.ai->target.Get(), &b->gameObject);
  EXPECT_NEAR(car.vp->brakeInput, 0.4f, 0.005f);

  std::vector<float> brakes;
  // 110 frames are 2.2 s, so the last values lie past the end of the braking and show that it
  // stops at exactly 0.
  for (int i = 0; i < 110; ++i) {
    run.RunFrames(1);
    brakes.push_back(car.vp->brakeInput);
  }
  EXPECT_NEAR(brakes[49], 0.2f, 0.005f);  // after 1 s more
  for (std::size_t i = 1; i < brakes.size(); ++i) EXPECT_LE(brakes[i], brakes[i - 1]);
  EXPECT_FLOAT_EQ(brakes.back(), 0);
  EXPECT_FLOAT_EQ(car.ai->brakeTime, 0);
}

TEST_F(OpponentTest, OutsideTheRadiusThePointIsKept) {
  VehicleWaypoint* b = MakeWaypoint("B", {0, 0, 100}, 5, 0.5f);
  VehicleWaypoint* a = MakeWaypoint("A", {0, 0, 10}, 5, 1, b);
  // The car is 5.1 from A, just beyond the radius of 5. The 10 m/s would carry it inside within
  // these three frames if the car moved, but there is no physics world here.
  BareCar car = MakeCar({0, 0, 4.9f}, Quaternion::Identity(), [&](BareCar& k) { k.ai->target = &a->gameObject; });
  car.SetMotion(10);
  run.RunFrames(3);
  EXPECT_EQ(car.ai->target.Get(), &a->gameObject);
  EXPECT_TRUE(car.ai->targetIsWaypoint);
  EXPECT_FLOAT_EQ(car.ai->speed, 1);
}

TEST_F(OpponentTest, TheLastPointOfARouteLeavesTheDriverWithoutATargetAndTheCarWithItsInputs) {
  VehicleWaypoint* last = MakeWaypoint("Last", {0, 0, 2}, 5, 1);
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) { k.ai->target = &last->gameObject; });
  car.SetMotion(20);
  run.RunFrames(1);
  // The point is 2 away with a radius of 5, so it is passed in the first frame, and having no next
  // point it leaves the target null. Later frames then write no inputs, which is why the
  // accelerator keeps the value from that frame.
  EXPECT_EQ(car.ai->target.Get(), nullptr);
  const float accel = car.vp->accelInput;
  EXPECT_FLOAT_EQ(accel, 1);
  run.RunFrames(10);
  EXPECT_FLOAT_EQ(car.vp->accelInput, accel);
}

TEST_F(OpponentTest, CustomFollowAIMovesTheSharedRouteOn) {
  VehicleWaypoint* b = MakeWaypoint("B", {0, 0, 100}, 5, 0.5f);
  VehicleWaypoint* a = MakeWaypoint("A", {0, 0, 2}, 5, 1, b);
  // The driver gets a pointer to this reference rather than a target of its own. Passing A writes
  // B into the shared variable, so whoever else reads the route sees the change.
  sl::Ref<sl::GameObject> sharedRoute = &a->gameObject;
  CustomFollowAI* driver = nullptr;
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) {
    // Both drivers would write inputs to the same car, so the built-in one is switched off and its
    // target must stay null.
    k.ai->SetEnabled(false);
    driver = k.root->AddComponent<CustomFollowAI>();
    driver->route = &sharedRoute;
  });
  car.SetMotion(10);
  run.RunFrames(1);
  EXPECT_EQ(sharedRoute.Get(), &b->gameObject);
  EXPECT_FLOAT_EQ(driver->speed, 0.5f);
  EXPECT_EQ(car.ai->target.Get(), nullptr);  // the opponent's own driver took no part
}

TEST_F(OpponentTest, CustomFollowAIFindsTheCarEachTimeItIsEnabled) {
  VehicleWaypoint* a = MakeWaypoint("A", {0, 0, 100}, 5, 1);
  sl::Ref<sl::GameObject> sharedRoute = &a->gameObject;
  CustomFollowAI* driver = nullptr;
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) {
    driver = k.root->AddComponent<CustomFollowAI>();
    driver->route = &sharedRoute;
    driver->speed = 0.7f;
  });
  EXPECT_EQ(driver->vp.Get(), car.vp);
  EXPECT_FLOAT_EQ(driver->initialSpeed, 0.7f);
  driver->SetEnabled(false);
  driver->speed = 0.3f;
  driver->SetEnabled(true);
  EXPECT_FLOAT_EQ(driver->initialSpeed, 0.3f);
}

// ---------------------------------------------------------------- inputs for a target

struct InputCase {
  const char* name;
  Vector3 target;      // relative to the car, which faces +z
  float forwardSpeed;  // m/s
  int grounded;
  float followDistance;
  float accel, brake, steer, ebrake;
};

// The table separates the driver's choices. Steering is the sideways part of the direction,
// squared when the target is near: 0.6 at distance 50 but 0.36 at distance 3. A wide turn at 15
// m/s brakes by 0.5 minus lookDot, and at 8 m/s not at all. A target nearer than followDistance
// cuts the accelerator and calls for the brake while moving, the handbrake at standstill.
class DriverInputs : public OpponentTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(DriverInputs, TargetAndMotionGiveTheseInputs) {
  const InputCase c = GetParam();
  sl::GameObject* marker = MakeMarker("Target", c.target);
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) {
    k.ai->target = marker;
    k.ai->followDistance = c.followDistance;
    // A factor below 1 shows that the accelerator input is the driver's speed and not simply full
    // throttle.
    k.ai->speed = 0.9f;
  });
  car.SetMotion(c.forwardSpeed, c.grounded);
  run.RunFrames(1);
  EXPECT_EQ(car.ai->reverseTime, 0) << "no reversing in these cases";
  EXPECT_NEAR(car.vp->accelInput, c.accel, 1e-4f);
  EXPECT_NEAR(car.vp->brakeInput, c.brake, 1e-4f);
  EXPECT_NEAR(car.vp->steerInput, c.steer, 1e-4f);
  EXPECT_NEAR(car.vp->ebrakeInput, c.ebrake, 1e-4f);
}

// Directions: (3, 0, 4) is lookDot 0.8, steerDot 0.6; (4, 0, 3) lookDot 0.6, steerDot 0.8;
// (-4, 0, 1)·k has lookDot 0.2425, steerDot -0.9701.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverInputs,
    ::testing::Values(InputCase{"FarAheadRightSteersLinearly", {30, 0, 40}, 15, 4, 0, 0.9f, 0, 0.6f, 0},
                      InputCase{"NearTargetSteersSquared", {1.8f, 0, 2.4f}, 15, 4, 0, 0.9f, 0, 0.36f, 0},
                      InputCase{"FarAheadLeftSteersLeft", {-30, 0, 40}, 15, 4, 0, 0.9f, 0, -0.6f, 0},
                      InputCase{"WideTurnAtSpeedBrakes", {-40, 0, 10}, 15, 4, 0, 0.9f, 0.5f - 0.242536f, -0.970143f, 0},
                      InputCase{"WideTurnSlowlyDoesNotBrake", {-40, 0, 10}, 8, 4, 0, 0.9f, 0, -0.970143f, 0},
                      InputCase{"AirborneNoAccelerator", {30, 0, 40}, 15, 0, 0, 0, 0, 0.6f, 0},
                      InputCase{"BehindAtSpeedHandbrakes", {0, 0, -50}, 25, 4, 0, 0, 0, 0, 1},
                      InputCase{"CloseAndMovingBrakes", {0, 0, 3}, 2, 4, 5, 0, 1, 0, 0},
                      InputCase{"CloseAndStillHandbrakes", {0, 0, 3}, 0, 4, 5, 0, 0, 0, 1}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(OpponentTest, AWaypointIsNeverCloseWhateverTheFollowDistance) {
  // The radius of 1 keeps the point from being passed at distance 8. Only followDistance, at 50,
  // could make the driver hold back, and for a waypoint it must not.
  VehicleWaypoint* a = MakeWaypoint("A", {0, 0, 8}, 1, 1);
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) {
    k.ai->target = &a->gameObject;
    k.ai->followDistance = 50;
  });
  car.SetMotion(5);
  run.RunFrames(1);
  EXPECT_FALSE(car.ai->close);
  EXPECT_FLOAT_EQ(car.vp->accelInput, 1);
}

TEST_F(OpponentTest, AMovingTargetIsLedByOneSecondOfItsVelocity) {
  AddPhysics(Vector3::Zero());
  sl::GameObject* leader = MakeMarker("Leader", {0, 0, 50});
  auto* body = leader->AddComponent<sl::Rigidbody>();
  body->useGravity = false;
  sl::GameObject* hitch = MakeMarker("Hitch", {0, 0, 50});
  // The flag keeps the world position, so the hitch stays at z 50; taken as a local position it
  // would end up at z 100.
  hitch->transform.SetParent(&leader->transform, true);
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) { k.ai->target = hitch; });
  body->SetVelocity({10, 0, 0});
  run.RunFrames(1);
  // The target is a child: the body is taken from its root object. The driver steps before the
  // world does, so it saw the hitch where it was placed.
  EXPECT_EQ(car.ai->targetBody.Get(), body);
  const Vector3 p = car.ai->targetPoint;
  // The aim point is position plus velocity times one second: x is 0 + 10 * 1 = 10, while z stays
  // at 50 because the leader only moves sideways.
  EXPECT_NEAR(p.x, 10, 1e-3f);
  EXPECT_NEAR(p.z, 50, 1e-3f);
}

TEST_F(OpponentTest, ChangingTheTargetReinitialisesIt) {
  VehicleWaypoint* slow = MakeWaypoint("Slow", {0, 0, 300}, 5, 0.3f);
  sl::GameObject* plain = MakeMarker("Plain", {0, 0, 300});
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) { k.ai->target = plain; });
  car.SetMotion(10);
  run.RunFrames(1);
  EXPECT_FALSE(car.ai->targetIsWaypoint);
  // The target is changed by plain assignment, without a call to the driver. It notices on its
  // next step because the target differs from targetPrev, and then looks up the waypoint again and
  // takes the waypoint's factor as prevSpeed.
  car.ai->target = &slow->gameObject;
  run.RunFrames(1);
  EXPECT_TRUE(car.ai->targetIsWaypoint);
  EXPECT_EQ(car.ai->targetWaypoint.Get(), slow);
  EXPECT_FLOAT_EQ(car.ai->prevSpeed, 0.3f);
  EXPECT_EQ(car.ai->targetPrev.Get(), &slow->gameObject);
}

// ---------------------------------------------------------------- line of sight

TEST_F(OpponentTest, ABlockedTargetIsNotSteeredAtUntilItIsSeenAgain) {
  AddPhysics(Vector3::Zero());
  const int wallLayer = sl::layers::RegisterLayer("OpponentViewBlock");
  sl::GameObject* wall = MakeMarker("Wall", {0, 1, 20});
  wall->layer = wallLayer;
  auto* box = wall->AddComponent<sl::BoxCollider>();
  box->size = {10, 4, 1};

  // At z 5 the marker stands in front of the wall, whose near face is at z 19.5, so the first
  // frame sees it and stores a target point to fall back on.
  sl::GameObject* marker = MakeMarker("Target", {0, 1, 5});
  BareCar car = MakeCar({0, 1, 0}, Quaternion::Identity(), [&](BareCar& k) {
    k.ai->target = marker;
    k.ai->viewBlockMask = sl::LayerMask::Of({"OpponentViewBlock"});
    k.ai->speed = 0.6f;
  });
  car.SetMotion(10);
  run.RunFrames(1);
  ASSERT_TRUE(car.ai->targetVisible);
  EXPECT_NEAR(car.ai->targetPoint.z, 5, 1e-4f);

  marker->transform.SetPosition({3, 1, 40});  // behind the wall
  // The sight line to (3, 1, 40) crosses the wall's plane at x 1.5, well within its half width of
  // 5. The lowered speed is there to show that losing sight brings back the 0.6 the driver started
  // with.
  car.ai->speed = 0.2f;
  run.RunFrames(2);
  EXPECT_FALSE(car.ai->targetVisible);
  EXPECT_NEAR(car.ai->targetPoint.z, 5, 1e-4f);  // kept from when it was seen
  EXPECT_FLOAT_EQ(car.ai->speed, 0.6f);

  wall->SetActive(false);
  run.RunFrames(2);
  EXPECT_TRUE(car.ai->targetVisible);
  EXPECT_NEAR(car.ai->targetPoint.z, 40, 1e-4f);
}

// A waypoint's position is taken even while it is hidden, unlike that of a plain target, which
// keeps the point where it was last seen. Otherwise a route leading round a building would stall
// at the corner.
TEST_F(OpponentTest, AWaypointBehindAWallIsStillFollowed) {
  AddPhysics(Vector3::Zero());
  const int wallLayer = sl::layers::RegisterLayer("OpponentViewBlock");
  sl::GameObject* wall = MakeMarker("Wall", {0, 1, 20});
  wall->layer = wallLayer;
  wall->AddComponent<sl::BoxCollider>()->size = {10, 4, 1};
  VehicleWaypoint* a = MakeWaypoint("A", {2, 1, 40}, 5, 1);
  BareCar car = MakeCar({0, 1, 0}, Quaternion::Identity(), [&](BareCar& k) {
    k.ai->target = &a->gameObject;
    k.ai->viewBlockMask = sl::LayerMask::Of({"OpponentViewBlock"});
  });
  run.RunFrames(1);
  EXPECT_FALSE(car.ai->targetVisible);
  EXPECT_NEAR(car.ai->targetPoint.x, 2, 1e-4f);
  EXPECT_NEAR(car.ai->targetPoint.z, 40, 1e-4f);
}

// ---------------------------------------------------------------- reversing and putting back

struct StuckCase {
  const char* name;
  int resetReverseCount;
  bool expectPutBack;
};

// An attempt raises reverseAttempts, and the car is put back once that count exceeds
// resetReverseCount. With 1 the first attempt (1 > 1) isn't enough and the second (2 > 1) is. A
// negative count switches this off, so the attempts simply go on.
class StuckCar : public OpponentTest, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StuckCar, AStuckCarReversesThenIsPutBackOnItsRoute) {
  const StuckCase c = GetParam();
  VehicleWaypoint* b = MakeWaypoint("B", {30, 0, 40}, 4, 1);
  VehicleWaypoint* a = MakeWaypoint("A", {10, 0, 20}, 4, 1, b);
  // Stuck at (0, 0, 0) facing +z, so A lies ahead and to the right.
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) {
    k.ai->target = &a->gameObject;
    k.ai->resetReverseCount = c.resetReverseCount;
  });
  // About 0.36 m/s is slow enough to count as stuck, yet not zero, so the later check that the
  // velocity is cleared proves something.
  car.rb->SetVelocity({0.3f, 0, 0.2f});

  int reverseStart = -1;
  for (int i = 1; i <= 60 && reverseStart < 0; ++i) {
    run.RunFrames(1);
    if (car.ai->reverseTime > 0) reverseStart = i;
  }
  // Still for more than stopTimeReverse (1 s = 50 steps).
  ASSERT_GE(reverseStart, 50);
  // Standing time is summed in steps of 0.02 and has to exceed 1 s, so rounding may move the start
  // by a step or two after the fiftieth.
  ASSERT_LE(reverseStart, 52);
  EXPECT_EQ(car.ai->reverseAttempts, 1);
  EXPECT_FLOAT_EQ(car.vp->accelInput, 0);
  EXPECT_FLOAT_EQ(car.vp->brakeInput, 1);
  EXPECT_FLOAT_EQ(car.vp->steerInput, -1);  // inverted: the target is to the right

  // The attempt lasts reverseAttemptTime (1 s); the car stays stuck.
  run.RunFrames(45);
  EXPECT_GT(car.ai->reverseTime, 0);
  EXPECT_FLOAT_EQ(car.vp->steerInput, -1);
  // 55 frames have now passed since the attempt began, and it takes 50. The second attempt has to
  // start within the remaining five, so the car doesn't wait for another full second of standstill
  // first.
  run.RunFrames(10);

  if (c.expectPutBack) {
    const Vector3 p = car.root->transform.Position();
    EXPECT_NEAR(p.x, 10, 1e-4f);
    EXPECT_NEAR(p.z, 20, 1e-4f);
    const Vector3 facing = car.root->transform.Forward();
    // The car is put on A itself and turned towards the point after it: B minus A is (30, 0, 40) -
    // (10, 0, 20) = (20, 0, 20).
    const Vector3 expected = Vector3(20, 0, 20).Normalized();
    EXPECT_NEAR(facing.x, expected.x, 1e-4f);
    EXPECT_NEAR(facing.z, expected.z, 1e-4f);
    EXPECT_NEAR(car.root->transform.Up().y, 1, 1e-4f);
    EXPECT_EQ(car.rb->Velocity(), Vector3::Zero());
    EXPECT_EQ(car.rb->AngularVelocity(), Vector3::Zero());
    // The count starts over after putting back, which gives the car its full number of attempts
    // again.
    EXPECT_EQ(car.ai->reverseAttempts, 0);
  } else {
    EXPECT_EQ(car.root->transform.Position(), Vector3::Zero());
    EXPECT_GE(car.ai->reverseAttempts, 2);
    // And it keeps trying rather than being put back later.
    run.RunFrames(300);
    EXPECT_EQ(car.root->transform.Position(), Vector3::Zero());
    EXPECT_GE(car.ai->reverseAttempts, 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StuckCar,
                         ::testing::Values(StuckCase{"SecondAttemptPutsBack", 1, true},
                                           StuckCase{"NegativeCountNeverPutsBack", -1, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(OpponentTest, FacingAwayFromTheTargetStartsAReverseAttemptAtOnce) {
  VehicleWaypoint* a = MakeWaypoint("A", {1, 0, -30}, 4, 1);
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) { k.ai->target = &a->gameObject; });
  // The target direction gives lookDot of about -0.999. The same kind of target at 25 m/s only
  // gets the handbrake, as in the BehindAtSpeedHandbrakes case.
  car.SetMotion(15);  // lookDot < −0.8 at 20 m/s or less
  run.RunFrames(1);
  EXPECT_EQ(car.ai->reverseAttempts, 1);
  EXPECT_NEAR(car.ai->reverseTime, 1 - kStep, 1e-5f);
  EXPECT_FLOAT_EQ(car.vp->brakeInput, 1);
}

// Standing time needs both low speed and wheels on the ground. Each half runs for 2 s, twice what
// would start an attempt, so a wrong count would show as a reverse attempt or a non-zero
// stoppedTime.
TEST_F(OpponentTest, MovingCarDoesNotCountAsStill) {
  VehicleWaypoint* a = MakeWaypoint("A", {0, 0, 300}, 4, 1);
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) { k.ai->target = &a->gameObject; });
  car.SetMotion(1.5f);
  run.RunFrames(100);
  EXPECT_FLOAT_EQ(car.ai->stoppedTime, 0);
  EXPECT_EQ(car.ai->reverseAttempts, 0);
  car.SetMotion(0.5f, 0);  // slow but airborne
  run.RunFrames(100);
  EXPECT_FLOAT_EQ(car.ai->stoppedTime, 0);
}

TEST_F(OpponentTest, PuttingBackWithoutAWaypointFacesTheTrackAxis) {
  // Facing +x at standstill with the target a little behind: the first attempt already exceeds
  // a count of 0, and the car is put back after that same step.
  sl::GameObject* marker = MakeMarker("Target", {-5, 0, 50});
  // The direction to the target has a dot product of only about -0.1 with the car's forward axis,
  // far from -0.8. At standstill being slightly behind is already enough to start reversing.
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Euler(0, 90, 0), [&](BareCar& k) {
    k.ai->target = marker;
    k.ai->resetReverseCount = 0;
  });
  run.RunFrames(1);
  EXPECT_NEAR(car.root->transform.Position().x, -5, 1e-4f);
  EXPECT_NEAR(car.root->transform.Position().z, 50, 1e-4f);
  // A plain marker has no next point to take a heading from, so the car is turned to +z. It
  // started facing +x, so a z of 1 means it really was turned.
  const Vector3 f = car.root->transform.Forward();
  EXPECT_NEAR(f.z, 1, 1e-4f);
}

// ---------------------------------------------------------------- rolled over

struct RollCase {
  const char* name;
  float rollResetTime;
  bool expectUpright;
};

// The time on the roof is counted while the assist's flag is set, and the reset comes once it
// reaches rollResetTime. A negative time disables the reset but not the counting.
class RolledCar : public OpponentTest, public ::testing::WithParamInterface<RollCase> {};

TEST_P(RolledCar, ACarOnItsRoofIsSetUprightOneMetreHigherKeepingItsHeading) {
  const RollCase c = GetParam();
  const Vector3 start(5, 0.4f, 12);
  BareCar car =
      MakeCar(start, Quaternion::Euler(0, 30, 180), [&](BareCar& k) { k.ai->rollResetTime = c.rollResetTime; });
  car.va->rolledOver = true;
  car.rb->SetVelocity({0, 0, 0.5f});
  car.rb->SetAngularVelocity({0, 0, 0.2f});

  run.RunFrames(149);  // 2.98 s
  EXPECT_NEAR(car.root->transform.Position().y, start.y, 1e-5f);

  // The assist is slow to notice: the flag stays set for a while after the reset.
  run.RunFrames(30);
  // After 179 frames, or 3.58 s, the reset must have happened exactly once although the flag is
  // still set. A reset on each further step would lift the car by another metre each time.
  const Vector3 p = car.root->transform.Position();
  if (!c.expectUpright) {
    EXPECT_EQ(p, start);
    EXPECT_GT(car.ai->rolledOverTime, 3.5f);
    return;
  }
  EXPECT_NEAR(p.x, start.x, 1e-4f);
  EXPECT_NEAR(p.y, start.y + 1, 1e-4f);
  EXPECT_NEAR(p.z, start.z, 1e-4f);
  // Only the roll of 180 degrees is removed; the heading of 30 degrees stays.
  EXPECT_TRUE(Quaternion::Approximately(car.root->transform.Rotation(), Quaternion::Euler(0, 30, 0), 1e-4f));
  EXPECT_EQ(car.rb->Velocity(), Vector3::Zero());
  EXPECT_EQ(car.rb->AngularVelocity(), Vector3::Zero());

  car.va->rolledOver = false;
  run.RunFrames(1);
  // Clearing the flag zeroes the count at once, so separate short rolls don't add up to a reset.
  EXPECT_FLOAT_EQ(car.ai->rolledOverTime, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RolledCar,
                         ::testing::Values(RollCase{"AfterThreeSeconds", 3, true},
                                           RollCase{"NegativeTimeNever", -1, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The roll check mustn't sit behind the test for a target, or a car at the end of its route would
// stay on its roof. 160 frames are 3.2 s, long enough for the default reset time, and the height
// goes from 0.5 to 1.5.
TEST_F(OpponentTest, RollWatchRunsWithoutATarget) {
  BareCar car = MakeCar({0, 0.5f, 0}, Quaternion::Euler(0, 0, 180));
  car.va->rolledOver = true;
  run.RunFrames(160);
  EXPECT_NEAR(car.root->transform.Position().y, 1.5f, 1e-4f);
}

TEST_F(OpponentTest, DisabledDriverGivesNoFurtherInput) {
  sl::GameObject* marker = MakeMarker("Target", {30, 0, 40});
  BareCar car = MakeCar({0, 0, 0}, Quaternion::Identity(), [&](BareCar& k) { k.ai->target = marker; });
  car.SetMotion(15);
  run.RunFrames(1);
  ASSERT_FLOAT_EQ(car.vp->steerInput, 0.6f);
  car.ai->SetEnabled(false);
  // Now on the left, the marker would turn the steering to -0.6 if the driver still ran. The old
  // 0.6 shows that disabling leaves the last inputs in place and doesn't clear them.
  marker->transform.SetPosition({-30, 0, 40});
  run.RunFrames(5);
  EXPECT_FLOAT_EQ(car.vp->steerInput, 0.6f);
  EXPECT_FLOAT_EQ(car.vp->accelInput, 1);
}

}  // namespace
}  // namespace game::testing
