// One wheel under a weightless test body: ground contact, drive response and friction, measured
// from the body's change of velocity over one physics step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "vehicle/drag_strip.h"
#include "vehicle/drive_force.h"
#include "vehicle/ground_surface.h"
#include "vehicle/suspension.h"
#include "vehicle/wheel.h"

namespace game {
namespace {

using sl::Vector3;

// Both the runtime's step and the divisor in StepAt; the two must agree or the measured
// accelerations are scaled wrongly.
constexpr float kDt = 0.02f;
constexpr float kRadius = 0.3f;
constexpr float kTravel = 0.2f;

// A body without gravity carrying one right-hand wheel (axle along +x) whose suspension top is
// `groundDepth` above a flat static ground. No spring, so the body keeps its height.
struct WheelRig {
  struct Options {
    // The default is 0.3 + 0.1 = 0.4 m, which leaves the wheel in the middle of its travel, away
    // from both end stops.
    float groundDepth = kRadius + kTravel * 0.5f;  // mount above the ground, m
    // `ground` runs before the car is created, `body` at the end of the car's creation. Both come
    // before the first frame, and `body` can override anything the rig has set on the wheel or
    // suspension.
    std::function<void(sl::GameObject& ground)> ground = {};
    std::function<void(sl::GameObject& root)> body = {};
  };

  explicit WheelRig(Options o) {
    sl::Engine& e = run.GetEngine();
    physics = &e.AddSystem<sl::PhysicsWorld>(e);
    physics->SetGravity(Vector3::Zero());
    groundObject = e.CreateObject("Ground");
    groundObject->tag = "Road";
    groundObject->AddComponent<sl::BoxCollider>()->size = {20, 1, 20};
    // The box is 1 m thick, so a centre at -0.5 puts its top face at y = 0 and groundDepth is also
    // the mount's height.
    groundObject->transform.SetPosition({0, -0.5f, 0});
    if (o.ground) o.ground(*groundObject);

    e.Instantiate([&](sl::Engine& en) {
      sl::GameObject* root = en.CreateObject("car");
      root->transform.SetPosition({0, o.groundDepth, 0});
      rb = root->AddComponent<sl::Rigidbody>();
      // With a mass of 1 the body's acceleration equals the force in number, so tests compare
      // StepAt directly with friction values.
      rb->mass = 1;
      rb->angularDrag = 0;
      rb->useGravity = false;
      vp = root->AddComponent<VehicleParent>();
      // Mass high above the wheel, clear of the ray.
      sl::GameObject* shell = en.CreateObject("Shell", root);
      auto* box = shell->AddComponent<sl::BoxCollider>();
      box->center = {0, 1.5f, 0};
      box->size = {1, 0.2f, 1};

      sl::GameObject* mount = en.CreateObject("Suspension", root);
      // Turns the mount's local +z onto the car's +x, the axle direction. Directions in the
      // suspension's frame, as in the spring and camber tests, have to be read with this quarter
      // turn in mind.
      mount->transform.SetLocalRotation(sl::Quaternion::Euler(0, 90, 0));
      sl::GameObject* w = en.CreateObject("Wheel", mount);
      wheel = w->AddComponent<Wheel>();
      wheelDrive = w->AddComponent<DriveForce>();
      wheel->tireRadius = wheel->rimRadius = kRadius;
      // Different values along and across the wheel, so a mix-up of the two directions would show
      // in the measured push.
      wheel->forwardFriction = 4;
      wheel->sidewaysFriction = 3;
      // Hard colliders and the hard contact force are off here and on the suspension, so they add
      // no push of their own to the tyre forces being measured.
      wheel->generateHardCollider = false;
      suspensionDrive = mount->AddComponent<DriveForce>();
      suspension = mount->AddComponent<Suspension>();
      suspension->suspensionDistance = kTravel;
      suspension->generateHardCollider = false;
      suspension->applyHardContactForce = false;
      // Flat at zero: the wheel stands upright at any travel unless a test replaces the curve.
      suspension->camberCurve = sl::Curve::Linear(0, 0, 1, 0);
      suspension->wheel = wheel;
      vp->wheels.emplace_back(wheel);
      if (o.body) o.body(*root);
      return root;
    });
    run.RunFrames(2);
  }
  ~WheelRig() { Wheel::groundContact = true; }  // a test may have closed the gate

  /// Drive handed to the wheel from now on.
  void Drive(float rpm, float torque) {
    // Both components get the same values, so a result does not depend on which of the two drives
    // the wheel reads.
    for (DriveForce* d : {suspensionDrive, wheelDrive}) {
      d->rpm = rpm;
      d->torque = torque;
    }
  }
  /// The body's acceleration over one step at the given velocity.
  Vector3 StepAt(Vector3 velocity) {
    // Linear and angular velocity are overwritten each time, so motion from earlier steps does not
    // leak into the measurement. Wheel state does carry over, which is why some tests step twice
    // and use only the second result.
    rb->SetVelocity(velocity);
    rb->SetAngularVelocity(Vector3::Zero());
    run.RunFrames(1);
    // For example, a gain of 0.08 m/s over 0.02 s reads as 4 m/s², the full forward friction on a
    // surface of grip 1.
    return (rb->Velocity() - velocity) / kDt;
  }

  sl::HeadlessRuntime run{kDt};
  sl::PhysicsWorld* physics = nullptr;
  sl::GameObject* groundObject = nullptr;
  sl::Rigidbody* rb = nullptr;
  VehicleParent* vp = nullptr;
  Wheel* wheel = nullptr;
  Suspension* suspension = nullptr;
  DriveForce* wheelDrive = nullptr;
  DriveForce* suspensionDrive = nullptr;
};

TEST(Wheel, DriveTorquePullsTheWheelSpeedTowardsTheTarget) {
  // T = lerp(raw, target, k) and current = lerp(raw, T, k) with k = clamp(torque, 0, 1).
  struct Case {
    float torque;
    float share;  // of the way from the ground speed to the target
  } cases[] = {{1, 1}, {2, 1}, {0.25f, 0.0625f}, {0, 0}};
  // The same factor is applied twice, hence the square: torque 0.25 gives 0.25 × 0.25 = 0.0625. At
  // 5 m/s the raw speed is about 833, so the wheel should read 833 + 2167 × 0.0625 ≈ 969. A torque
  // of 2 is clamped and behaves like 1.
  for (const Case& c : cases) {
    WheelRig rig({});
    rig.Drive(3000, c.torque);
    rig.StepAt({0, 0, 5});
    const Wheel& w = *rig.wheel;
    ASSERT_TRUE(w.grounded);
    ASSERT_GT(w.rawRPM, 100) << "rolling forward reads positive";
    EXPECT_NEAR(w.currentRPM, w.rawRPM + (3000 - w.rawRPM) * c.share, 0.01f) << "torque " << c.torque;
  }
}

TEST(Wheel, BrakingPullsTheDrivenSpeedToZeroAndAddsToTheSecondPull) {
  // T = lerp(lerp(raw, target, clamp(torque)), 0, brake), current = lerp(raw, T, clamp(torque + brake)).
  const struct { float torque, brake; } cases[] = {{0.25f, 0.5f}, {0, 0.5f}, {1, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "torque " << c.torque << ", brake " << c.brake);
    WheelRig rig({});
    // The suspension's brake force is multiplied by a full pedal, so c.brake is the brake strength
    // that reaches the wheel.
    rig.suspension->brakeForce = c.brake;
    rig.vp->SetBrake(1);
    rig.Drive(3000, c.torque);
    rig.StepAt({0, 0, 5});
    const Wheel& w = *rig.wheel;
    ASSERT_TRUE(w.grounded);
    ASSERT_GT(w.rawRPM, 100);
    const float toTarget = w.rawRPM + (3000 - w.rawRPM) * c.torque;
    const float braked = toTarget * (1 - c.brake);
    // Torque 0.25 and brake 0.5 from a raw speed of 833: the first pull gives 1375, the brake
    // halves it to 687.5, and the second pull covers 0.75 of the way from 833, ending near 724.
    // With torque 1 the sum of 1.5 is capped at 1, which gives 1500.
    EXPECT_NEAR(w.currentRPM, w.rawRPM + (braked - w.rawRPM) * std::fmin(1.0f, c.torque + c.brake), 0.01f);
  }
}

TEST(Wheel, TheRimSpinsWhileWatchedOrWhileAColliderRidesOnIt) {
  // Unwatched, nothing but a collider on the rim reads its spin, so only then does it still turn.
  const struct {
    bool watched, rimCollider, spins;
  } cases[] = {{true, false, true}, {false, false, false}, {false, true, true}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "watched " << c.watched << ", collider on the rim " << c.rimCollider);
    // The rim and tire objects are added while the car is being built, so they exist when the
    // wheel first runs. The collider flag is set here too, after the rig's own default of false.
    WheelRig rig({.body = [&](sl::GameObject& root) {
      sl::Transform* w = root.transform.Find("Suspension/Wheel");
      ASSERT_NE(w, nullptr);
      sl::GameObject* rim = root.GetEngine().CreateObject("Rim", &w->gameObject);
      root.GetEngine().CreateObject("Tire", rim);
      Wheel* wheel = w->gameObject.GetComponent<Wheel>();
      wheel->rimWidth = 0.2f;
      wheel->generateHardCollider = c.rimCollider;
    }});
    ASSERT_NE(rig.wheel->rim, nullptr);
    // Confirms that the flag really decided whether a collider was made; otherwise the table would
    // not test what its columns say.
    ASSERT_EQ(rig.wheel->rim->gameObject.GetComponentInChildren<sl::Collider>() != nullptr, c.rimCollider);
    // Switched only after the rig's first two frames, and `before` is read after that, so only the
    // single step below can change the compared rotation.
    rig.run.GetEngine().SetWatched(c.watched);
    const sl::Quaternion before = rig.wheel->rim->LocalRotation();
    rig.StepAt({0, 0, 6});
    // Rules out a wheel at rest: an unchanged rim then means the spin was skipped, not that there
    // was none.
    ASSERT_GT(std::fabs(rig.wheel->currentRPM), 100) << "the wheel rolls";
    EXPECT_EQ(!(rig.wheel->rim->LocalRotation() == before), c.spins);
  }
}

TEST(Wheel, WheelSpeedReadsFromTheGroundSpeedAndRadius) {
  WheelRig rig({});
  // 50 × 6 / 0.3 = 1000, and the same with a minus sign when rolling backwards.
  rig.StepAt({0, 0, 6});
  // 50 × speed / radius, signed forward.
  EXPECT_NEAR(rig.wheel->rawRPM, 50 * 6 / kRadius, 1);
  rig.StepAt({0, 0, -6});
  EXPECT_NEAR(rig.wheel->rawRPM, -50 * 6 / kRadius, 1);
}

TEST(Wheel, ZeroSlipPushesNothing) {
  WheelRig rig({});
  // The first step brings the wheel to the ground speed; only the second, at the same velocity, is
  // measured.
  rig.StepAt({0, 0, 8});
  const Vector3 a = rig.StepAt({0, 0, 8});  // undriven, no brake: the wheel just rolls
  EXPECT_EQ(rig.wheel->forwardSlip, 0);
  EXPECT_NEAR(a.z, 0, 1e-4f);
  EXPECT_NEAR(a.x, 0, 1e-4f);
}

TEST(Wheel, FrictionGrowsWithCompressionOnceTheWheelSlidesSideways) {
  // A locked, spinning wheel: full forward slip, so the push is friction × surface × load.
  struct Case {
    float compression;
    float sideways;  // m/s along the axle
    // The rows fit 0.5 + 0.5 × (1 - compression) × min(1, sideways / 0.1). For the last one that
    // is 0.5 + 0.5 × 0.5 × 0.5 = 0.625. Compression runs backwards from its name: 0 is fully
    // compressed, 1 fully extended.
    float load;
  } cases[] = {
      {1, 0, 0.5f},           // fully extended: half
      {0, 0, 0.5f},           // no sideways speed: half whatever the compression
      {0, 0.2f, 1},           // compressed and sliding ≥ 0.1 m/s: full
      {0.5f, 0.05f, 0.625f},  // half of each
  };
  for (const Case& c : cases) {
    // At full extension the mount stops just short, at 0.3 + 0.199 = 0.499 m, so the ray still
    // reaches the ground. At compression 0 it sits 0.01 m lower than the radius, at 0.29 m, to be
    // firmly at the end stop. The 0.01 tolerance below covers the 0.995.
    const float depth = kRadius + kTravel * std::fmin(c.compression, 0.995f) - (c.compression == 0 ? 0.01f : 0);
    WheelRig rig({.groundDepth = depth,
                  .ground = [](sl::GameObject& g) { g.AddComponent<GroundSurfaceInstance>()->friction = 1; }});
    // A target far above the ground speed with full torque keeps the forward slip at its limit, so
    // the push depends on load and grip alone.
    rig.Drive(20000, 1);
    rig.StepAt({c.sideways, 0, 0});
    const Vector3 a = rig.StepAt({c.sideways, 0, 0});
    ASSERT_NEAR(rig.suspension->compression, c.compression, 0.01f);
    // With forward friction 4 and surface grip 1, the expected pushes are 2, 2, 4 and 2.5.
    EXPECT_NEAR(a.z, rig.wheel->forwardFriction * c.load, 0.02f)
        << "compression " << c.compression << " sideways " << c.sideways;
  }
}

TEST(Wheel, SurfaceGripComesFromTheGroundSurfaceOrTheColliderFriction) {
  // The list is static and outlives each rig, so it is emptied before the cases and again at the
  // end, to keep entries from reaching other tests.
  GroundSurfaceMaster::surfaceTypesStatic.clear();
  struct Case {
    const char* name;
    std::function<void(sl::GameObject&)> ground;
    float grip;
  } cases[] = {
      {"plain collider: dynamic friction × 2",
       [](sl::GameObject& g) { g.GetComponent<sl::BoxCollider>()->material.dynamicFriction = 0.4f; }, 0.8f},
      {"surface instance", [](sl::GameObject& g) { g.AddComponent<GroundSurfaceInstance>()->friction = 0.7f; }, 0.7f},
      {"surface type from the collider",
       [](sl::GameObject& g) {
         g.GetComponent<sl::BoxCollider>()->material.dynamicFriction = 0.45f;
         auto* master = g.GetEngine().CreateObject("Surfaces")->AddComponent<GroundSurfaceMaster>();
         (void)master;
         // Entry 0 is a plain default, so surfaceType 1 can only mean the entry that hands the
         // choice back to the collider. Its friction of 0.45 is doubled as for a plain collider,
         // giving 0.9.
         GroundSurfaceMaster::surfaceTypesStatic = {GroundSurface{}, GroundSurface{.useColliderFriction = true}};
         auto* inst = g.AddComponent<GroundSurfaceInstance>();
         inst->surfaceType = 1;
       },
       0.9f},
  };
  for (const Case& c : cases) {
    WheelRig rig({.ground = c.ground});
    rig.StepAt({0, 0, 1});
    EXPECT_FLOAT_EQ(rig.wheel->contactPoint.surfaceFriction, c.grip) << c.name;
  }
  GroundSurfaceMaster::surfaceTypesStatic.clear();
}

TEST(Wheel, AGroundBodyTakesTheFrictionBackFromTheStepItIsThere) {
  // The ground starts static; a body added to it between steps must be the one pushed back at once.
  WheelRig rig({.ground = [](sl::GameObject& g) { g.GetComponent<sl::BoxCollider>()->material.dynamicFriction = 1; }});
  rig.StepAt({2, 0, 0});
  ASSERT_TRUE(rig.wheel->grounded);
  EXPECT_EQ(rig.wheel->contactPoint.body.Get(), nullptr) << "static ground";

  // Added to a ground the wheel has already touched as static, so a body remembered from the
  // earlier contact would be out of date. Mass 1 and no gravity leave the tyre's reaction as the
  // force that moves it.
  auto* ground = rig.groundObject->AddComponent<sl::Rigidbody>();
  ground->mass = 1;
  ground->useGravity = false;
  const Vector3 a = rig.StepAt({2, 0, 0});  // sliding along the axle: the tyre pulls back along -x
  EXPECT_EQ(rig.wheel->contactPoint.body.Get(), ground);
  // Makes sure the tyre pulls noticeably on the car before the opposite motion of the ground is
  // checked.
  ASSERT_LT(a.x, -0.5f);
  EXPECT_GT(ground->Velocity().x, 0.01f) << "the ground is pulled the other way";

  sl::Rigidbody* held = ground;
  // Only the rigid body is removed; the ground object and its collider stay, so the wheel must go
  // back to reporting contact without a body.
  rig.groundObject->GetEngine().Destroy(held);
  rig.run.RunFrames(1);
  rig.StepAt({2, 0, 0});
  EXPECT_EQ(rig.wheel->contactPoint.body.Get(), nullptr) << "static again";
}

TEST(Wheel, WithoutGroundItFacesUpAndGripsNothing) {
  // The ray can reach 0.3 + 0.2 = 0.5 m, so a mount 5 m up finds nothing.
  WheelRig rig({.groundDepth = 5});
  rig.Drive(20000, 1);
  const Vector3 a = rig.StepAt({0, 0, 3});
  EXPECT_FALSE(rig.wheel->grounded);
  // Without a hit the contact normal falls back to the wheel's own up direction and the grip to 0,
  // so even full drive torque does not push the body.
  EXPECT_EQ(rig.wheel->contactPoint.normal, rig.wheel->upDir);
  EXPECT_EQ(rig.wheel->contactPoint.surfaceFriction, 0);
  EXPECT_NEAR(a.z, 0, 1e-4f);
  EXPECT_GT(rig.wheel->rawRPM, 0) << "an airborne driven wheel spins up towards its target";
}

TEST(Wheel, RaysSkipTheCarsOwnCollidersButNotOthers) {
  // A box just below the suspension top, across the ray.
  const auto blocker = [](sl::GameObject& parent) {
    sl::GameObject* b = parent.GetEngine().CreateObject("Blocker", &parent);
    auto* box = b->AddComponent<sl::BoxCollider>();
    // The box spans 0.1 to 0.2 m below its parent, so a ray from the suspension top would meet its
    // upper face after 0.1 m.
    box->center = {0, -0.15f, 0};
    box->size = {0.5f, 0.1f, 0.5f};
  };
  const float depth = kRadius + kTravel * 0.5f;
  struct Case {
    const char* name;
    bool own;
    // With the own box skipped, the ray reaches the ground: 0.4 - 0.3 = 0.1. A foreign box is hit
    // first and gives 0.1 - 0.3 = -0.2, negative because the hit lies inside the wheel's radius.
    float distance;  // contact distance beyond the radius
  } cases[] = {{"own collider", true, depth - kRadius}, {"another object", false, 0.1f - kRadius}};
  for (const Case& c : cases) {
    WheelRig rig({.groundDepth = depth,
                  .ground =
                      [&](sl::GameObject& g) {
                        if (c.own) return;
                        sl::GameObject* other = g.GetEngine().CreateObject("Other");
                        // Placed at the height of the mount, so both cases put the box at the same
                        // spot and only its owner differs.
                        other->transform.SetPosition({0, depth, 0});
                        blocker(*other);
                      },
                  .body =
                      [&](sl::GameObject& root) {
                        if (c.own) blocker(root);
                      }});
    rig.StepAt({});
    EXPECT_TRUE(rig.wheel->grounded) << c.name;
    EXPECT_NEAR(rig.wheel->contactPoint.distance, c.distance, 1e-3f) << c.name;
  }
}

TEST(Wheel, FindsNoGroundWhileTheGateIsOff) {
  WheelRig rig({});
  Wheel::groundContact = false;
  // The rig's first frames ran with the gate open and had already found the ground, so the flag is
  // cleared by hand; the next step must not set it again.
  rig.wheel->grounded = false;
  rig.StepAt({});
  EXPECT_FALSE(rig.wheel->grounded);
  // Opening the gate on the same rig must be enough to find the ground again, with nothing
  // rebuilt.
  Wheel::groundContact = true;
  rig.StepAt({});
  EXPECT_TRUE(rig.wheel->grounded);
}

TEST(Wheel, TheSpringFollowsSideAndCasterAnglesChangedBetweenSteps) {
  // The travel leans by the sines of the angles; the wheel sits lower by their larger square.
  WheelRig rig({});
  rig.StepAt({});
  const Suspension& s = *rig.suspension;
  // The angles change on one running suspension, so a direction kept from an earlier row would
  // show. The closing row of zeros checks that the lean also goes away.
  const struct { float side, caster; } cases[] = {{20, 0}, {20, 10}, {0, -15}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "side " << c.side << ", caster " << c.caster);
    rig.suspension->sideAngle = c.side;
    rig.suspension->casterAngle = c.caster;
    rig.StepAt({});
    const float a = std::sin(c.caster * sl::mathf::kDeg2Rad) * s.flippedSideFactor;
    const float b = std::sin(c.side * sl::mathf::kDeg2Rad);
    const Vector3 down =
        (s.transform.Rotation() * Vector3(-a, std::fmax(std::fabs(a), std::fabs(b)) - 1, -b)).Normalized();
    EXPECT_NEAR(Vector3::Distance(s.springDirection, down), 0, 1e-6f);
    rig.StepAt({});  // the wheel is placed before its suspension steps: from the angles of the step before
    const float tilt = std::fmax(std::fabs(a), std::fabs(b));
    // Starts at the fully compressed point, follows the spring direction for the current travel,
    // then shifts along upDir by the squared tilt times the radius. At 20° that is about 0.117 of
    // the radius.
    const Vector3 expected = s.maxCompressPoint + s.springDirection * (s.suspensionDistance * rig.wheel->travelDist) +
                             s.upDir * (tilt * tilt * rig.wheel->actualRadius);
    EXPECT_NEAR(Vector3::Distance(rig.wheel->transform.Position(), expected), 0, 1e-5f);
  }
}

TEST(Wheel, CamberFollowsItsCurveEditedAtAnUnchangedTravel) {
  WheelRig rig({});
  Suspension& s = *rig.suspension;
  s.camberCurve = sl::Curve::Linear(0, -4, 1, 6);
  rig.StepAt({});
  const float travel = rig.wheel->travelDist;
  // Strictly between the end keys, so a change to the last key's value does alter the result at
  // this travel.
  ASSERT_GT(travel, 0);
  ASSERT_LT(travel, 1);
  // The line from -4 to 6 rises by 10 over the full travel; at a travel of 0.5 the camber would be
  // 1°.
  EXPECT_FLOAT_EQ(s.camberAngle, -4 + 10 * travel);

  // Three ways for a curve to change: a key edited in place, the whole curve replaced, a key
  // inserted. They build on one another, as each starts from the curve the previous one left.
  const std::function<void(sl::Curve&)> edits[] = {
      [](sl::Curve& c) { c[1].value = 16; },
      [](sl::Curve& c) { c = sl::Curve::Linear(0, 2, 1, 2); },
      [travel](sl::Curve& c) { c.AddKey(travel * 0.5f, 30); },
  };
  for (const auto& edit : edits) {
    edit(s.camberCurve);
    rig.StepAt({});
    ASSERT_EQ(rig.wheel->travelDist, travel);  // same travel: only the curve tells the change
    EXPECT_EQ(s.camberAngle, s.camberCurve.Evaluate(travel));
  }
  EXPECT_NE(s.camberAngle, -4 + 10 * travel);
}

TEST(Wheel, ASolidAxleCambersAlongTheLineBetweenItsRimsUntilTheOppositeWheelIsOff) {
  testing::DragStrip strip;
  sl::GameObject* car = strip.AddCar(testing::ShippedCars()[0]);
  auto* vp = car->GetComponent<VehicleParent>();
  Wheel& left = *vp->wheels[2].Get();
  Wheel& right = *vp->wheels[3].Get();
  Suspension& s = *left.suspensionParent.Get();
  // Confirms that these two wheels are a pair, since the camber is measured along the line between
  // them.
  ASSERT_EQ(s.oppositeWheel.Get(), right.suspensionParent.Get());
  s.solidAxleCamber = true;
  s.camberCurve = sl::Curve::Linear(0, 5, 1, 5);  // far from the camber of a level axle
  strip.run.RunFrames(25);

  // Turned into the left suspension's own frame, so the body's roll and heading do not enter the
  // angle.
  const Vector3 d = s.transform.InverseTransformDirection(right.rim->Position() - left.rim->Position()).Normalized();
  // A level axle pointing along (0, 0, -1) gives -90 + 90 = 0°, so the result is the tilt of the
  // axle from level.
  EXPECT_NEAR(s.camberAngle, std::atan2(d.z, d.y) * sl::mathf::kRad2Deg + 90, 1e-3f);
  // The flat curve would give exactly 5, so a distance of more than 1° shows that the axle set the
  // camber.
  EXPECT_GT(std::fabs(s.camberAngle - 5), 1);

  // With no wheel at the other end there is no line to measure, and the very next frame must fall
  // back to the curve.
  right.connected = false;
  strip.run.RunFrames(1);
  EXPECT_EQ(s.camberAngle, s.camberCurve.Evaluate(left.travelDist));
}

TEST(Wheel, OddAuthoringStaysFinite) {
  struct Case {
    const char* name;
    std::function<void(Wheel&, Suspension&)> author;
  } cases[] = {
      {"wheel without a size", [](Wheel& w, Suspension&) { w.tireRadius = w.rimRadius = 0; }},
      {"spring curve below zero with a fractional exponent",
       [](Wheel&, Suspension& s) {
         // The rig has no spring by default; a force is needed for the curve to matter. A negative
         // base raised to 1.5 has no real result and pow returns NaN for it, which would spread
         // into the body's velocity.
         s.springForce = 10;
         s.springForceCurve = sl::Curve::Linear(0, -1, 1, -0.5f);
         s.springExponent = 1.5f;
       }},
  };
  for (const Case& c : cases) {
    WheelRig rig({});
    c.author(*rig.wheel, *rig.suspension);
    rig.Drive(2000, 0.5f);
    // Several steps, so a bad value stored in the wheel has the chance to feed back into the next
    // one.
    for (int i = 0; i < 5; ++i) rig.StepAt({0, 0, 4});
    const Vector3 v = rig.rb->Velocity();
    // One NaN or infinite component makes the whole sum non-finite, so a single test covers all
    // three.
    EXPECT_TRUE(std::isfinite(v.x + v.y + v.z)) << c.name;
    EXPECT_TRUE(std::isfinite(rig.wheel->rawRPM) && std::isfinite(rig.wheelDrive->feedbackRPM)) << c.name;
  }
}

TEST(Wheel, UndrivenWheelsGetNoShareButStillReportTheirSpeed) {
  testing::DragStrip strip;
  sl::GameObject* car = strip.AddCar(testing::ShippedCars()[0]);
  auto* vp = car->GetComponent<VehicleParent>();
  auto* box = car->GetComponentInChildren<GearboxTransmission>();
  strip.run.RunFrames(25);
  vp->SetAccel(1);
  strip.run.RunFrames(60);
  const Wheel* front = vp->wheels[0].Get();
  const Wheel* rear = vp->wheels[2].Get();
  // Fixes the layout the rest relies on: the front wheel is undriven and the rear one driven.
  ASSERT_FALSE(front->suspensionParent->driveEnabled);
  ASSERT_TRUE(rear->suspensionParent->driveEnabled);
  EXPECT_FALSE(front->suspensionParent->targetDrive->active);
  EXPECT_EQ(front->actualTorque, 0);
  // The undriven wheel still hands its rolling speed back through its drive, although no torque
  // comes the other way.
  EXPECT_NEAR(front->targetDrive->feedbackRPM, front->rawRPM, 1e-3f);
  EXPECT_GT(front->rawRPM, 300);
  // Two driven wheels share the gearbox output by (1/2)^3.
  EXPECT_FLOAT_EQ(rear->suspensionParent->targetDrive->torque, box->newDrive->torque / 8);
}

}  // namespace
}  // namespace game
