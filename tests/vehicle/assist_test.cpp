// The driving assist on a weightless body whose wheels the test grounds by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/headless.h"
#include "platform/physics/physics.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/vehicle_parent.h"
#include "vehicle/wheel.h"

namespace game {
namespace {

using sl::Vector3;

// Measures what the driving assist adds to a car's motion in one 0.02 s step. AssistRig builds an
// engine, a box-bodied car with gravity off and four bare wheels, and lets each test's callback
// set the assist's fields. A test then sets the wheel contacts and the steer or throttle it needs
// and calls StepAt, which writes the velocities, runs one frame and turns the difference into
// accelerations. Each case gets a fresh rig, so no speed, pose or contact carries over to the
// next.
constexpr float kDt = 0.02f;

struct AssistRig {
  // The author callback runs inside Instantiate, once the wheels are attached and before the first
  // frame. One frame then runs with all four wheels grounded, so a test's StepAt is never the
  // car's first frame.
  explicit AssistRig(const std::function<void(VehicleAssist&)>& author, sl::Quaternion rotation = {}) {
    sl::Engine& e = run.GetEngine();
    e.AddSystem<sl::PhysicsWorld>(e).SetGravity(Vector3::Zero());
    e.Instantiate([&](sl::Engine& en) {
      sl::GameObject* root = en.CreateObject("car");
      root->transform.SetPosition({0, 5, 0});
      root->transform.SetRotation(rotation);
      rb = root->AddComponent<sl::Rigidbody>();
      rb->useGravity = false;
      rb->angularDrag = 0;
      root->AddComponent<sl::BoxCollider>()->size = {1.8f, 1, 4};
      vp = root->AddComponent<VehicleParent>();
      assist = root->AddComponent<VehicleAssist>();
      // Wheels outside any suspension stay as the test sets them.
      for (int i = 0; i < 4; ++i) {
        auto* w = en.CreateObject("Wheel", root)->AddComponent<Wheel>();
        wheels[i] = w;
        vp->wheels.emplace_back(w);
      }
      author(*assist);
      return root;
    });
    Ground(4);
    run.RunFrames(1);
  }

  // Grounds the first `count` wheels and lifts the rest: Ground(3) leaves only the fourth in the
  // air. The contact normal is set on all four, lifted or not.
  void Ground(int count) {
    for (int i = 0; i < 4; ++i) {
      wheels[i]->grounded = i < count;
      wheels[i]->contactPoint.normal = Vector3::Up();
    }
  }
  struct Change {
    Vector3 accel;         // world, m/s²
    Vector3 angularAccel;  // world, rad/s²
  };
  /// One step at the given world velocity (the car root reads it before the assist acts).
  Change StepAt(Vector3 velocity, Vector3 angular = {}) {
    rb->SetVelocity(velocity);
    rb->SetAngularVelocity(angular);
    run.RunFrames(1);
    // Dividing by the step turns a speed change into an acceleration: 0.02 m/s gained in one step
    // reads as 1 m/s².
    return {(rb->Velocity() - velocity) / kDt, (rb->AngularVelocity() - angular) / kDt};
  }

  sl::HeadlessRuntime run{kDt};
  sl::Rigidbody* rb = nullptr;
  VehicleParent* vp = nullptr;
  VehicleAssist* assist = nullptr;
  Wheel* wheels[4] = {};
};

TEST(Assist, DefaultsGiveOnlyDownforceRisingTo1At20) {
  struct Case {
    float speed;
    float down;
  } cases[] = {{0, 0}, {10, 0.5f}, {20, 1}, {35, 1}};
  // At 10 m/s the car must gain 0.01 m/s downwards in the step, which is 0.5 m/s². At 35 m/s it
  // gets the same 1 m/s² as at 20, so the rise stops there.
  for (const Case& c : cases) {
    AssistRig rig([](VehicleAssist&) {});
    const auto change = rig.StepAt({0, 0, c.speed});
    EXPECT_NEAR(change.accel.y, -c.down, 1e-3f) << c.speed << " m/s";
    EXPECT_NEAR(change.accel.x, 0, 1e-4f);
    EXPECT_NEAR(change.accel.z, 0, 1e-4f);
    EXPECT_NEAR(change.angularAccel.Magnitude(), 0, 1e-4f);
  }
}

TEST(Assist, BasedOnWheelsGroundedNeedsEveryWheelDown) {
  const auto author = [](bool inAir) {
    // The returned callback captures inAir by value because it outlives the outer lambda's
    // parameter.
    return [inAir](VehicleAssist& a) {
      a.basedOnWheelsGrounded = true;
      a.applyDownforceInAir = inAir;
      a.driftSpinAssist = 1;
      a.driftSpinSpeed = 2;
      a.driftPush = 1;
    };
  };
  struct Case {
    int grounded;
    bool inAir;
    bool assists;  // yaw assist and drift push
    bool downforce;
  } cases[] = {{4, false, true, true}, {3, false, false, false}, {3, true, false, true}};
  for (const Case& c : cases) {
    AssistRig rig(author(c.inAir));
    rig.Ground(c.grounded);
    rig.vp->SetSteer(1);
    rig.vp->SetAccel(1);
    // Sliding sideways at speed.
    const auto change = rig.StepAt({3, 0, 20});
    EXPECT_EQ(std::fabs(change.angularAccel.y) > 0.01f, c.assists) << c.grounded << " grounded";
    EXPECT_EQ(std::fabs(change.accel.x) > 0.01f, c.assists) << c.grounded << " grounded";
    // Full downforce at this speed is 1 m/s², so −0.5 clearly separates on from off. With three
    // wheels down, applyDownforceInAir alone decides between the last two cases.
    EXPECT_EQ(change.accel.y < -0.5f, c.downforce) << c.grounded << " grounded, in air " << c.inAir;
  }
}

TEST(Assist, YawAssistReadsTheSlideSizeWhicheverWayItGoes) {
  float yaw[2] = {};
  for (int side = 0; side < 2; ++side) {
    AssistRig rig([](VehicleAssist& a) {
      a.downforce = 0;
      a.driftSpinAssist = 1;
      a.driftSpinSpeed = 2;
      a.driftSpinExponent = 1.5f;
    });
    rig.vp->SetSteer(1);
    yaw[side] = rig.StepAt({side == 0 ? -3.0f : 3.0f, 0, 15}).angularAccel.y;
  }
  // The exponent is 1.5, and raising a negative slide to a fractional power gives NaN. Checking
  // this first, and then that the yaw is clearly positive, keeps two equal but meaningless results
  // from passing the comparison.
  ASSERT_TRUE(std::isfinite(yaw[0]));
  EXPECT_GT(yaw[0], 0.1f);
  EXPECT_NEAR(yaw[0], yaw[1], 1e-3f);
}

TEST(Assist, StraighteningNeedsPaceAndANearlyStraightHeading) {
  struct Case {
    float sqrSpeed;
    float c;  // sideways share of the travel direction
    bool turns;
  } cases[] = {{5.2f, 0.05f, true}, {4.9f, 0.05f, false}, {5.2f, 0.098f, true}, {5.2f, 0.102f, false}};
  // The cases bracket two limits, one at a time: squared speed between 4.9 and 5.2, and sideways
  // share between 0.098 and 0.102.
  for (const Case& c : cases) {
    AssistRig rig([](VehicleAssist& a) {
      a.downforce = 0;
      a.driftSpinAssist = 1;
      a.straightenAssist = true;
    });
    const float s = std::sqrt(c.sqrSpeed);
    // The direction (c, 0, √(1 − c²)) has length 1, so scaling it by s gives exactly the wanted
    // squared speed whatever the sideways share.
    const auto change = rig.StepAt(Vector3(c.c, 0, std::sqrt(1 - c.c * c.c)) * s);
    if (c.turns) {
      // The turn grows with the sideways share: 0.05 must give about 5 rad/s² and 0.098 about 9.8.
      EXPECT_NEAR(change.angularAccel.y, c.c * 100, 0.5f) << c.sqrSpeed << " " << c.c;
    } else {
      EXPECT_LT(std::fabs(change.angularAccel.y), 0.1f) << c.sqrSpeed << " " << c.c;
    }
  }
}

TEST(Assist, RollOverRightsOnlyAStillCarLyingOnTheGround) {
  struct Case {
    const char* name;
    float threshold;
    float speed;
    int grounded;
    float rollDegrees;  // about the forward axis; −90 = lying on its right side
    bool rolled;
  } cases[] = {
      {"on its right side", 2, 0, 0, -90, true},        {"on its left side", 2, 0, 0, 90, true},
      {"threshold 0 means never", 0, 0, 0, -90, false}, {"still moving", 2, 2, 0, -90, false},
      {"a wheel touches", 2, 0, 1, -90, false},         {"upright", 2, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    AssistRig rig(
        [&](VehicleAssist& a) {
          a.downforce = 0;
          a.autoRollOver = true;
          a.rollSpeedThreshold = c.threshold;
          a.rollOverForce = 3;
        },
        sl::Quaternion::Euler(0, 0, c.rollDegrees));
    sl::GameObject* ground = rig.run.GetEngine().CreateObject("Ground");
    // The slab's top is at 3.55 + 0.5 = 4.05. A car on its side reaches 0.9 below its centre at 5,
    // to 4.1, so a 0.05 m gap keeps a collision from adding to the measured roll.
    ground->AddComponent<sl::BoxCollider>()->size = {20, 1, 20};
    ground->transform.SetPosition({0, 3.55f, 0});  // its top 0.95 m below the car's centre, just clear of it
    rig.Ground(c.grounded);
    const auto change = rig.StepAt({0, 0, c.speed});
    EXPECT_EQ(rig.assist->rolledOver, c.rolled) << c.name;
    if (c.rolled) {
      // The side lying on the ground rises.
      const Vector3 forward = rig.rb->Rotation() * Vector3::Forward();
      // Projecting on the car's own forward axis leaves just the roll. A car at −90° must get +3,
      // the rollOverForce set above, which turns it back towards 0°.
      const float about = Vector3::Dot(change.angularAccel, forward);
      EXPECT_NEAR(about, c.rollDegrees < 0 ? 3 : -3, 0.01f) << c.name;
    }
  }
}

}  // namespace
}  // namespace game
