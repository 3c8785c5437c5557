// The car root: input setters, shift presses, motion state, burnout, reversing and crashes.
#include <gtest/gtest.h>

#include <functional>

#include "vehicle/drag_strip.h"
#include "vehicle/wheel.h"

namespace game {
namespace {

using sl::Vector3;
using testing::DragStrip;
using testing::ShippedCars;

// A bare car root: no world, no wheels. Its rigid body still reports the velocity the test sets.
struct BareRoot {
  sl::HeadlessRuntime run{0.02f};
  VehicleParent* vp = nullptr;
  sl::Rigidbody* rb = nullptr;
  // `author` runs inside Instantiate, once both components exist and before the first frame, so
  // flags such as brakeIsReverse are in place when the car first runs. An empty function leaves
  // the defaults.
  explicit BareRoot(const std::function<void(VehicleParent&)>& author = {}) {
    run.GetEngine().Instantiate([&](sl::Engine& e) {
      sl::GameObject* root = e.CreateObject("car");
      rb = root->AddComponent<sl::Rigidbody>();
      vp = root->AddComponent<VehicleParent>();
      if (author) author(*vp);
      return root;
    });
    run.RunFrames(1);
  }
};

TEST(VehicleParent, SettersClampTheirInputs) {
  struct Case {
    const char* name;
    std::function<void(VehicleParent&)> author;
    std::function<void(VehicleParent&)> act;
    std::function<float(const VehicleParent&)> read;
    float expected;
  } cases[] = {
      {"accel high",
       {},
       [](VehicleParent& v) { v.SetAccel(2); },
       [](const VehicleParent& v) { return v.accelInput; },
       1},
      {"accel low",
       {},
       [](VehicleParent& v) { v.SetAccel(-3); },
       [](const VehicleParent& v) { return v.accelInput; },
       -1},
      {"steer",
       {},
       [](VehicleParent& v) { v.SetSteer(-1.5f); },
       [](const VehicleParent& v) { return v.steerInput; },
       -1},
      {"brake", {}, [](VehicleParent& v) { v.SetBrake(4); }, [](const VehicleParent& v) { return v.brakeInput; }, 1},
      {"hand brake never negative",
       {},
       [](VehicleParent& v) { v.SetEbrake(-1); },
       [](const VehicleParent& v) { return v.ebrakeInput; },
       0},
      {"air roll", {}, [](VehicleParent& v) { v.SetRoll(9); }, [](const VehicleParent& v) { return v.rollInput; }, 1},
      {"shift hold unchanged",
       {},
       [](VehicleParent& v) { v.SetUpshift(7); },
       [](const VehicleParent& v) { return v.upshiftHold; },
       7},
      {"negative accel is the brake", [](VehicleParent& v) { v.accelAxisIsBrake = true; },
       [](VehicleParent& v) {
         // With accelAxisIsBrake the brake is taken from the negative half of the accel input, so
         // accel has to be set first: -0.4 gives a brake of 0.4. The 0 passed to SetBrake has no
         // say.
         v.SetAccel(-0.4f);
         v.SetBrake(0);
       },
       [](const VehicleParent& v) { return v.brakeInput; }, 0.4f},
      {"positive accel is no brake", [](VehicleParent& v) { v.accelAxisIsBrake = true; },
       [](VehicleParent& v) {
         // The positive half counts as no braking, so even a full SetBrake(1) reads back as 0.
         v.SetAccel(0.7f);
         v.SetBrake(1);
       },
       [](const VehicleParent& v) { return v.brakeInput; }, 0},
  };
  for (const Case& c : cases) {
    // A new root per case, so an input left behind by one case cannot satisfy the next.
    BareRoot t(c.author);
    c.act(*t.vp);
    EXPECT_FLOAT_EQ(c.read(*t.vp), c.expected) << c.name;
  }
}

TEST(VehicleParent, ParkedHandBrakeLatchesUntilThrottleIsPending) {
  BareRoot t([](VehicleParent& v) { v.holdEbrakePark = true; });
  // No frame runs between these calls, so the setter decides on the latch itself: standing still,
  // a light pull of 0.3 becomes a full 1, and a release to 0 leaves it there.
  t.vp->SetEbrake(0.3f);
  EXPECT_EQ(t.vp->ebrakeInput, 1);
  t.vp->SetEbrake(0);
  EXPECT_EQ(t.vp->ebrakeInput, 1) << "stays on while standing still";
  // Throttle input alone unlocks the brake, though no frame has run and the car has not moved. It
  // then takes the value passed, 0.2, instead of snapping to 1.
  t.vp->SetAccel(0.5f);
  t.vp->SetEbrake(0.2f);
  EXPECT_FLOAT_EQ(t.vp->ebrakeInput, 0.2f);

  BareRoot moving([](VehicleParent& v) { v.holdEbrakePark = true; });
  moving.rb->SetVelocity({0, 0, 3});
  // A frame at 3 m/s comes before the pull, so the car has had a step in which to register that it
  // is moving.
  moving.run.RunFrames(1);
  moving.vp->SetEbrake(0.3f);
  EXPECT_FLOAT_EQ(moving.vp->ebrakeInput, 0.3f) << "a moving car does not latch";
}

TEST(VehicleParent, AShiftPressLastsUntilTheNextFrame) {
  BareRoot t;
  t.vp->PressUpshift();
  // The press is made between frames and must still read true after the next one. The second frame
  // drops it, so a single press does not stay on as a held one.
  t.run.RunFrames(1);
  EXPECT_TRUE(t.vp->upshiftPressed);
  t.run.RunFrames(1);
  EXPECT_FALSE(t.vp->upshiftPressed);
  EXPECT_FALSE(t.vp->stopUpshift);
}

TEST(VehicleParent, ReversingLatchesUnderTheBrakeUntilTheCarRollsForward) {
  BareRoot t([](VehicleParent& v) { v.brakeIsReverse = true; });
  struct Step {
    float brake;
    Vector3 velocity;
    bool reversing;
  } steps[] = {
      {0, {0, 0, 0}, false},
      {1, {0, 0, 0}, true},     // braking at standstill starts reversing
      {0, {0, 0, -2}, true},    // off the brake but still rolling back: kept
      {0, {0, 0, 0.5f}, false}  // rolling forward again
  };
  // The rows are one sequence on one car, not separate cases: the third expects reversing with the
  // brake off only because the second switched it on.
  for (const Step& s : steps) {
    t.vp->SetBrake(s.brake);
    t.rb->SetVelocity(s.velocity);
    t.run.RunFrames(1);
    EXPECT_EQ(t.vp->reversing, s.reversing) << "brake " << s.brake << " vz " << s.velocity.z;
  }
}

// ---------------------------------------------------------------- on the road

TEST(VehicleParent, BurnoutBuildsAtStandstillAndFadesAtSpeed) {
  DragStrip strip;
  sl::GameObject* car = strip.AddCar(ShippedCars()[0]);
  auto* vp = car->GetComponent<VehicleParent>();
  auto* rb = car->GetComponent<sl::Rigidbody>();
  // Time for the car to settle on its wheels; the airborne test below asserts four grounded wheels
  // after the same 25 frames.
  strip.run.RunFrames(25);
  vp->SetAccel(1);
  vp->SetBrake(1);
  // Writing the forward speed before each frame stops the throttle from carrying the car out of
  // the range under test. The vertical speed is passed through, so the suspension keeps its own
  // motion.
  const auto holdAt = [&](float speed, int steps) {
    for (int i = 0; i < steps; ++i) {
      rb->SetVelocity({0, rb->Velocity().y, speed});
      strip.run.RunFrames(1);
    }
  };
  holdAt(0, 100);
  EXPECT_GT(vp->burnout, 0.95f);
  holdAt(6, 100);  // same pedals at 6 m/s: the target is 0
  EXPECT_LT(vp->burnout, 0.01f);
}

TEST(VehicleParent, AirborneCarCountsNoWheelsAndKeepsItsLastGroundNormal) {
  DragStrip strip;
  sl::GameObject* car = strip.AddCar(ShippedCars()[0]);
  auto* vp = car->GetComponent<VehicleParent>();
  auto* rb = car->GetComponent<sl::Rigidbody>();
  strip.run.RunFrames(25);
  ASSERT_EQ(vp->groundedWheels, 4);

  rb->SetPosition({0, 30, 0});
  // The tilt makes the car's own up direction differ from the world's, so the last check can tell
  // which one `norm` follows.
  rb->SetRotation(sl::Quaternion::Euler(0, 20, 35));
  strip.run.RunFrames(2);
  // Planted by hand between frames: finding exactly this vector two frames later shows that no
  // average over zero wheels was written on top of it.
  vp->wheelNormalAverage = Vector3(0.1f, 0.99f, 0).Normalized();  // a marker
  const Vector3 marker = vp->wheelNormalAverage;
  strip.run.RunFrames(2);
  EXPECT_EQ(vp->groundedWheels, 0);
  EXPECT_EQ(vp->wheelNormalAverage, marker);
  // In the air `norm` points its forward axis along the car's up direction, not along the kept
  // normal. The marker leans about 6° from vertical and the car about 35°, while 0.9999 allows
  // less than 1°.
  const Vector3 normForward = vp->norm->transform.Forward();
  EXPECT_GT(Vector3::Dot(normForward, vp->upDir), 0.9999f);
}

TEST(VehicleParent, CrashesOnlyFromHardImpactsWhileNoWheelTouches) {
  struct Case {
    const char* name;
    sl::Quaternion rotation;
    float dropHeight;
    bool crashes;
  } cases[] = {
      {"roof first", sl::Quaternion::Euler(0, 0, 180), 3, true},
      {"flat on the floor pan", sl::Quaternion::Identity(), 3, false},  // only the "Underside" touches
  };
  for (const Case& c : cases) {
    DragStrip strip;
    Wheel::groundContact = false;  // wheels find no ground: the body lands
    sl::GameObject* car = strip.AddCar(ShippedCars()[0], {0, c.dropHeight, 0});
    auto* vp = car->GetComponent<VehicleParent>();
    car->GetComponent<sl::Rigidbody>()->SetRotation(c.rotation);
    const sl::AudioSource* snd = vp->crashSnd.Get();
    const int before = snd->PlayCount();
    bool crashed = false;
    // Leaves at the first frame with `crashing` set, so sound and sparks are checked right after
    // the impact. A landing that is no crash has to last all 60 frames.
    for (int i = 0; i < 60 && !crashed; ++i) {
      strip.run.RunFrames(1);
      crashed = vp->crashing;
    }
    EXPECT_EQ(crashed, c.crashes) << c.name;
    EXPECT_EQ(snd->PlayCount() > before, c.crashes) << c.name;
    EXPECT_EQ(vp->sparks->IsPlaying(), c.crashes) << c.name;
  }
}

TEST(VehicleParent, HittingAWallOnItsWheelsIsNoCrash) {
  DragStrip strip;
  sl::GameObject* wall = strip.engine.CreateObject("Wall");
  wall->AddComponent<sl::BoxCollider>()->size = {10, 3, 1};
  // A height of 3 centred at 1.5 puts the foot of the wall at y = 0; its near face is at z = 11.5.
  wall->transform.SetPosition({0, 1.5f, 12});
  sl::GameObject* car = strip.AddCar(ShippedCars()[0]);
  auto* vp = car->GetComponent<VehicleParent>();
  auto* rb = car->GetComponent<sl::Rigidbody>();
  strip.run.RunFrames(25);
  bool crashed = false;
  for (int i = 0; i < 100; ++i) {
    // Speed is restored before each frame, so the car keeps ramming the wall instead of coming to
    // rest after one hit.
    rb->SetVelocity({0, rb->Velocity().y, 12});
    strip.run.RunFrames(1);
    // Remembers a crash from any frame, even if the flag has cleared again by the end.
    crashed = crashed || vp->crashing;
  }
  EXPECT_LT(rb->Position().z, 12) << "the wall stopped the car";
  EXPECT_FALSE(crashed);
  EXPECT_GT(vp->groundedWheels, 0);
}

}  // namespace
}  // namespace game
