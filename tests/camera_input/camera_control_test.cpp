// The chase camera rig: look settling, speed pull-back, yaw swing, obstacle pull-in, the ground
// and heading goals, pose cycling and the look-input feed.
#include <cmath>

#include <gtest/gtest.h>

#include "camera_input/camera_control.h"
#include "camera_input/race_cameras.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/physics/physics.h"
#include "support/expect_near.h"
#include "vehicle/vehicle_parent.h"

namespace game {
namespace {

using sl::Quaternion;
using sl::Vector3;
using sl::testing::ExpectNear;

// Sets up a car and a camera rig by hand, runs a few frames and compares the rig's pose with
// positions worked out on paper. ChaseScene holds the engine and the objects; Build must come
// before AddCarRoot or any use of the pointers. Many rig values close a fixed share of their gap
// per step, so the number of frames run is part of each expected value. Tests that loop over cases
// build a new scene for each, so that no smoothed value carries over. The last test covers a
// separate orbit camera.
constexpr float kDeg = sl::mathf::kDeg2Rad;

// One physics step per frame: the frame and the step are the same 0.02 s.
struct ChaseScene {
  // The order matters: `e` is taken from `run`. The pointers below stay null until Build, and they
  // point to objects that belong to the engine.
  sl::HeadlessRuntime run{0.02f};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* car = nullptr;
  sl::Rigidbody* body = nullptr;
  sl::GameObject* rigObject = nullptr;
  CameraControl* rig = nullptr;
  sl::Camera* camera = nullptr;

  /// A car at the origin facing +z (a bare body: no world moves it unless `physics`), and the rig
  /// → drift → camera chain pointed at it, with height 2 and distance 5.
  void Build(bool physics = false) {
    // Without a physics world there is nothing for the rig's obstacle and ground checks to hit, so
    // the plain tests see the undisturbed goal.
    if (physics) e.AddSystem<sl::PhysicsWorld>(e);
    car = e.CreateObject("Car");
    body = car->AddComponent<sl::Rigidbody>();
    body->useGravity = false;
    // A kinematic body stays where the test puts it, so the world cannot push the car off its
    // place during the step.
    if (physics) body->SetKinematic(true);
    rigObject = e.CreateObject("Rig");
    // Drift and camera have no offset of their own, so the camera starts exactly where the rig is.
    sl::GameObject* drift = e.CreateObject("Drift", rigObject);
    sl::GameObject* cameraObject = e.CreateObject("Main Camera", drift);
    camera = cameraObject->AddComponent<sl::Camera>();
    rig = rigObject->AddComponent<CameraControl>();
    rig->height = 2;
    rig->distance = 5;
    rig->SetTarget(&car->transform);
  }

  /// A car root that the test drives by hand: its own step is off, so the test sets the grounded
  /// wheels and the ground-aligned orientation object.
  VehicleParent* AddCarRoot(Vector3 groundNormal, Vector3 carForward, int grounded) {
    auto* vp = car->AddComponent<VehicleParent>();
    vp->SetEnabled(false);
    sl::GameObject* norm = e.CreateObject("Car's Normal Orientation");
    // The axes are swapped on purpose: the forward axis of this object is the ground normal, and
    // its up axis points along the car. On level ground its z axis points up and its y axis points
    // along the car's +z.
    norm->transform.SetRotation(Quaternion::LookRotation(groundNormal, carForward));
    vp->norm = norm;
    vp->groundedWheels = grounded;
    return vp;
  }
};

// The fixture is itself a scene. Tests that make their own `f` leave this one unbuilt.
struct ChaseRig : ::testing::Test, ChaseScene {};

TEST_F(ChaseRig, WithoutLookInputTheLookDirectionClosesTenPercentOfItsAnglePerStep) {
  Build();
  rig->lookDir = Vector3::Right();
  int done = 0;
  for (const int steps : {1, 5, 20}) {
    // The step counts are totals, so only the difference to the last one is run: 1, then 4, then
    // 15 frames.
    run.RunFrames(steps - done);
    done = steps;
    // From 90° the angle falls to 81° after one step, about 53.1° after five and about 10.9° after
    // twenty.
    const float expected = 90 * std::pow(0.9f, static_cast<float>(steps));
    EXPECT_NEAR(Vector3::Angle(rig->lookDir, Vector3::Forward()), expected, 1e-2) << steps << " steps";
    EXPECT_NEAR(rig->lookDir.Magnitude(), 1, 1e-5);
  }
  // After 320 steps in all, the remaining angle is far below the tolerances used here.
  run.RunFrames(300);
  ExpectNear(rigObject->transform.Position(), {0, 2, -5}, 1e-3f);
  EXPECT_TRUE(Quaternion::Approximately(rigObject->transform.Rotation(), Quaternion::Identity(), 1e-4f))
      << "settled directly behind, looking along the car";
}

TEST_F(ChaseRig, LookInputTurnsTheCameraRoundTheCar) {
  Build();
  // The input is set once and stays in force over all the frames that follow.
  rig->SetInput(1, 0);
  run.RunFrames(200);
  ExpectNear(rig->lookDir, Vector3::Right(), 1e-4f);
  ExpectNear(rigObject->transform.Position(), {-5, 2, 0}, 1e-3f);  // behind the look direction
}

TEST_F(ChaseRig, SpeedPullsTheCameraBackByAtMostTwoMetres) {
  struct Case {
    float speed, behind;
  };
  // The extra distance is speed / 20, held at 2: speed 39 adds 1.95 to the base distance of 5, and
  // both 40 and 100 add 2.
  for (const Case c : {Case{0, 5}, Case{20, 6}, Case{39, 6.95f}, Case{40, 7}, Case{100, 7}}) {
    SCOPED_TRACE(c.speed);
    ChaseScene f;
    f.Build();
    f.body->SetVelocity({0, 0, c.speed});
    f.run.RunFrames(1);
    ExpectNear(f.rigObject->transform.Position(), {0, 2, -c.behind}, 1e-4f);
  }
}

TEST_F(ChaseRig, TheYawRateIsSmoothedByTwoPercentPerStep) {
  Build();
  body->SetAngularVelocity({0, 1, 0});
  run.RunFrames(1);
  // One step closes 2 percent of the gap between 0 and the car's 1 rad/s.
  EXPECT_NEAR(rig->smoothYRot, 0.02f, 1e-6);
  run.RunFrames(9);
  // The gap shrinks by a factor of 0.98 each step, which leaves the smoothed rate at about 0.183
  // after ten.
  EXPECT_NEAR(rig->smoothYRot, 1 - std::pow(0.98f, 10.0f), 1e-5);
}

TEST_F(ChaseRig, AYawingCarSwingsTheCameraOutByPointTwoTimesYawRateTimesItsSize) {
  for (const float w : {0.5f, -0.5f, 1.5f}) {
    SCOPED_TRACE(w);
    ChaseScene f;
    f.Build();
    f.body->SetAngularVelocity({0, w, 0});
    // Starting from 0, one step would bring only 2 percent of the yaw rate and hardly any swing.
    f.rig->smoothYRot = w;  // already settled on the car's yaw rate
    f.run.RunFrames(1);
    // The look direction (0, 0, 1) minus (sin w, 0, cos w) × |w| × 0.2, normalised.
    const Vector3 d = (Vector3::Forward() - Vector3(std::sin(w), 0, std::cos(w)) * std::fabs(w) * 0.2f).Normalized();
    // For w = 0.5 the direction is about (-0.05, 0, 1) and the camera sits 5 behind it, at x of
    // about 0.26.
    ExpectNear(f.rigObject->transform.Position(), -d * 5 + Vector3(0, 2, 0), 1e-4f);
    ExpectNear(f.rigObject->transform.Forward(), d, 1e-4f);
    // The product is positive when both signs agree, so one check covers turns to either side.
    EXPECT_GT(f.rigObject->transform.Position().x * w, 0) << "swung towards the side the car turns to";
  }
}

TEST_F(ChaseRig, ABlockedLineToTheGoalPutsTheCameraJustInFrontOfTheObstacle) {
  const int water = sl::layers::NameToLayer("Water");
  struct Case {
    sl::LayerMask mask;
    bool blocked;
  };
  // The wall is the same in both cases; only the mask decides whether its layer stops the line to
  // the camera.
  for (const Case c :
       {Case{sl::LayerMask::Everything(), true}, Case{sl::LayerMask::Everything().Without(water), false}}) {
    SCOPED_TRACE(c.blocked);
    ChaseScene f;
    f.Build(true);
    f.rig->castMask = c.mask;
    sl::GameObject* wall = f.e.CreateObject("Wall");
    wall->layer = water;
    wall->transform.SetPosition({0, 0, -3});
    // The box is 0.2 thick around z = -3, so the face towards the car lies at z = -2.9.
    wall->AddComponent<sl::BoxCollider>()->size = {10, 10, 0.2f};
    f.run.RunFrames(1);
    if (c.blocked) {
      // The line (0, 0, 0) → (0, 2, −5) meets the wall's near face z = −2.9 at (0, 1.16, −2.9).
      const Vector3 hit(0, 1.16f, -2.9f);
      // The car is at the origin, so -hit points back to it. Moving that way by the near clip
      // distance plus 0.1 keeps the wall beyond the near plane instead of cutting through it.
      ExpectNear(f.rigObject->transform.Position(), hit + (-hit).Normalized() * (f.camera->nearClipPlane + 0.1f),
                 1e-3f);
    } else {
      ExpectNear(f.rigObject->transform.Position(), {0, 2, -5}, 1e-4f);
    }
  }
}

TEST_F(ChaseRig, TheCarsOwnCollidersNeverPullTheCameraIn) {
  Build(true);
  // A tall spoiler on the car's body, right across the line to the camera goal.
  sl::GameObject* spoiler = e.CreateObject("Spoiler", car);
  // The spoiler fills y from 0 to 2 and z from -2.25 to -1.75. The line to the goal passes z = -2
  // at height 0.8, so it would be hit if the car's own colliders counted.
  spoiler->transform.SetLocalPosition({0, 1, -2});
  spoiler->AddComponent<sl::BoxCollider>()->size = {2, 2, 0.5f};
  run.RunFrames(1);
  ExpectNear(rigObject->transform.Position(), {0, 2, -5}, 1e-4f);
}

TEST_F(ChaseRig, TheRigHoldsItsPoseWhenTheCarIsMissingInactiveOrGone) {
  enum class Loss { NeverSet, Deactivated, Destroyed };
  for (const Loss loss : {Loss::NeverSet, Loss::Deactivated, Loss::Destroyed}) {
    SCOPED_TRACE(static_cast<int>(loss));
    ChaseScene f;
    f.Build();
    // Build has already set the target, so it is cleared before the first frame runs.
    if (loss == Loss::NeverSet) f.rig->SetTarget(nullptr);
    f.run.RunFrames(1);
    if (loss == Loss::Deactivated) f.car->SetActive(false);
    if (loss == Loss::Destroyed) f.e.Destroy(f.car);
    f.run.RunFrames(1);  // a destroyed car is gone after this frame
    // This pose is far from the one behind the car, so a rig that still followed would leave it at
    // once.
    f.rigObject->transform.SetPosition({7, 8, 9});
    // An inactive car still has a transform; moving it shows that the rig does not read it any
    // more.
    if (loss == Loss::Deactivated) f.car->transform.SetPosition({50, 0, 50});
    f.run.RunFrames(10);
    ExpectNear(f.rigObject->transform.Position(), {7, 8, 9});
  }
}

TEST_F(ChaseRig, TheHeadingAndUpGoalsFollowTheGroundAndStayFlatLevelsThem) {
  // The car has just driven onto a 20° ramp: its ground-aligned frame is tilted, the rig's
  // smoothed frame is still level.
  const Vector3 rampForward(0, std::sin(20 * kDeg), std::cos(20 * kDeg));
  // This is at a right angle to the ramp's forward direction (0, 0.342, 0.940), which makes it
  // about (0, 0.940, -0.342).
  const Vector3 rampNormal(0, std::cos(20 * kDeg), -std::sin(20 * kDeg));
  struct Case {
    int grounded;
    bool flat;
    Vector3 forwardGoal, upGoal;
  };
  // Staying flat drops the height from the heading without stretching it back to length 1, so z
  // stays at about 0.940. In the air the up goal still follows the orientation object while the
  // heading keeps its first value.
  const Case cases[] = {
      {1, false, rampForward, rampNormal},
      {1, true, {0, 0, rampForward.z}, Vector3::Up()},
      {0, false, Vector3::Forward(), rampNormal},  // airborne: the heading goal is kept
  };
  for (const Case& c : cases) {
    // The trace number reads 10 on the ground, 11 on the ground with the flat setting, and 0 in
    // the air.
    SCOPED_TRACE(c.grounded * 10 + c.flat);
    ChaseScene f;
    f.Build();
    f.AddCarRoot(rampNormal, rampForward, c.grounded);
    f.rig->SetStayFlat(c.flat);
    f.run.RunFrames(1);
    ExpectNear(f.rig->targetForward, c.forwardGoal, 1e-5f);
    ExpectNear(f.rig->targetUp, c.upGoal, 1e-5f);
    // The smoothed vectors move 5 percent of the way to their goals, so one step up the ramp
    // raises the heading by about 0.017.
    ExpectNear(f.rig->forwardLook, Vector3::Lerp(Vector3::Forward(), c.forwardGoal, 0.05f), 1e-5f);
    ExpectNear(f.rig->upLook, Vector3::Lerp(Vector3::Up(), c.upGoal, 0.05f), 1e-5f);
  }
}

TEST_F(ChaseRig, TheGroundUnderTheCarSetsTheUpGoalUnlessItIsTooSteepOrTheCameraStaysFlat) {
  // Flat ground under a car body whose frame leans 30° sideways; its orientation object reports an
  // up direction tilted forward by `tilt`.
  struct Case {
    float tilt;
    bool flat;
    bool groundWins;
  };
  // A tilt of 40° lets the ground decide and 70° does not, so the limit lies somewhere between.
  // The third case has the mild tilt but the flat setting switches the ground off.
  for (const Case c : {Case{40, false, true}, Case{70, false, false}, Case{40, true, false}}) {
    SCOPED_TRACE(c.tilt + (c.flat ? 1000 : 0));
    ChaseScene f;
    f.Build(true);
    sl::GameObject* ground = f.e.CreateObject("Ground");
    // Half the box's height of 1 brings its top to y = 0, which is 0.3 below the car.
    ground->transform.SetPosition({0, -0.5f, 0});
    ground->AddComponent<sl::BoxCollider>()->size = {100, 1, 100};
    f.car->transform.SetPositionAndRotation({0, 0.3f, 0}, Quaternion::Euler(0, 0, 30));
    const Vector3 tiltedUp(0, std::cos(c.tilt * kDeg), -std::sin(c.tilt * kDeg));
    f.AddCarRoot(tiltedUp, Vector3::Forward(), 1);
    f.rig->SetStayFlat(c.flat);
    // The smoothed up direction starts from the car's own, leaning one, so this is the starting
    // point of the blend.
    const Vector3 leaning = Quaternion::Euler(0, 0, 30) * Vector3::Up();
    f.run.RunFrames(1);
    // If the ground does not win, the rig's own up goal is used here, and the next check then
    // proves just the 5 percent blend.
    const Vector3 goal = c.groundWins ? Vector3::Up() : f.rig->targetUp;
    ExpectNear(f.rig->upLook, Vector3::Lerp(leaning, goal, 0.05f), 1e-4f);
    // In the steep case the goal must be the up direction reported by the orientation object.
    if (!c.groundWins && !c.flat) ExpectNear(goal, tiltedUp, 1e-5f);
  }
}

TEST_F(ChaseRig, TheCameraButtonCyclesThroughThePosesAndTheShakeRestsAtTheNewOne) {
  Build();
  auto* shake = camera->gameObject.AddComponent<VUV_CameraShake>();
  // Position and yaw both depend on i, so no two poses can be mistaken for each other.
  for (int i = 0; i < 3; ++i) {
    sl::GameObject* pose = e.CreateObject("Pose " + std::to_string(i));
    pose->transform.SetLocalPosition({static_cast<float>(i), 1, -2});
    pose->transform.SetLocalEulerAngles({10, static_cast<float>(30 * i), 0});
    rig->CamPos.emplace_back(pose);
  }
  // This lets the rig and the shake start before the first press of the button.
  run.RunFrames(1);
  // The rig begins at pose 0, so the first press gives 1, and the press after pose 2 wraps round
  // to 0.
  for (const int expected : {1, 2, 0, 1}) {
    rig->ChangeCamera();
    run.RunFrames(2);  // the shake has put the camera at its rest position since
    EXPECT_EQ(rig->CurrentActiveCamera, expected);
    ExpectNear(camera->transform.LocalPosition(), {static_cast<float>(expected), 1, -2});
    ExpectNear(camera->transform.LocalEulerAngles(), {10, static_cast<float>(30 * expected), 0}, 1e-3f);
    // The shake returns the camera to this position, so an old value would pull it back to the
    // previous pose.
    ExpectNear(shake->originalPosition, {static_cast<float>(expected), 1, -2});
  }
}

TEST_F(ChaseRig, TheCameraButtonWithoutPosesChangesNothing) {
  Build();
  // The offset is not zero, so a button press that merely reset the camera would be noticed.
  camera->transform.SetLocalPosition({0, 0.5f, 0});
  rig->ChangeCamera();
  EXPECT_EQ(rig->CurrentActiveCamera, 0);
  ExpectNear(camera->transform.LocalPosition(), {0, 0.5f, 0});
}

TEST_F(ChaseRig, InitializeTakesTheCarsCameraOffsetsOnEveryCall) {
  Build();
  auto* vp = AddCarRoot(Vector3::Up(), Vector3::Forward(), 1);
  vp->cameraDistanceChange = 1.5f;
  vp->cameraHeightChange = 0.5f;
  rig->Initialize();
  // The car's offsets are added to the values from Build: 5 + 1.5 for the distance and 2 + 0.5 for
  // the height.
  EXPECT_FLOAT_EQ(rig->distance, 6.5f);
  EXPECT_FLOAT_EQ(rig->height, 2.5f);
  EXPECT_EQ(rig->vp.Get(), vp);
  EXPECT_EQ(rig->targetBody.Get(), body);
  ASSERT_NE(rig->lookObj.Get(), nullptr);
  EXPECT_EQ(rig->lookObj->name, "Camera Looker");
  run.RunFrames(1);  // the rig's own start initialises once more
  // The offset is added again on top of the earlier result, 6.5 + 1.5. Each further call of
  // Initialize moves the camera farther out.
  EXPECT_FLOAT_EQ(rig->distance, 8);
  // Initialize has run twice by now, and the second run must not leave another helper object
  // behind.
  int lookers = 0;
  for (const sl::GameObject* o : e.Objects()) lookers += o->name == "Camera Looker" ? 1 : 0;
  EXPECT_EQ(lookers, 1) << "one orientation object";
}

TEST_F(ChaseRig, BasicCameraInputFeedsTheNamedAxesOnlyWhenBothAreNamed) {
  struct Case {
    const char* yAxis;
    float x, y;
  };
  // With the second axis unnamed, even the named one is not passed on: x stays 0 although "Look X"
  // holds 0.25.
  for (const Case c : {Case{"Look Y", 0.25f, -0.5f}, Case{"", 0, 0}}) {
    SCOPED_TRACE(c.yAxis);
    ChaseScene f;
    f.Build();
    auto* feed = f.rigObject->AddComponent<BasicCameraInput>();
    feed->cam = f.rig;
    feed->xInputAxis = "Look X";
    feed->yInputAxis = c.yAxis;
    f.e.GetInput().SetAxis("Look X", 0.25f, false);
    f.e.GetInput().SetAxis("Look Y", -0.5f, false);
    // Within one frame the feed reads the axes and hands them to the rig.
    f.run.RunFrames(1);
    EXPECT_FLOAT_EQ(f.rig->xInput, c.x);
    EXPECT_FLOAT_EQ(f.rig->yInput, c.y);
  }
}

TEST(CameraControllerTest, MovesTheOrbitToTheTargetAndKeepsFacingIt) {
  sl::HeadlessRuntime run{0.02f};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* target = e.CreateObject("Car");
  target->transform.SetPosition({3, 0, 4});
  sl::GameObject* orbit = e.CreateObject("Orbit");
  sl::GameObject* viewer = e.CreateObject("Viewer");
  // The viewer is not a child of the orbit, so it stays here and only turns. The car at (3, 0, 4)
  // is then (3, 0, 10) away.
  viewer->transform.SetPosition({0, 0, -6});
  auto* c = viewer->AddComponent<CameraController>();
  c->cameraOrbit = orbit;
  c->target = target;
  run.RunFrames(1);
  ExpectNear(orbit->transform.Position(), {3, 0, 4});
  ExpectNear(viewer->transform.Forward(), Vector3(3, 0, 10).Normalized(), 1e-5f);
  // Moving the car to the other side shows that the viewer turns again each frame and not just at
  // the start.
  target->transform.SetPosition({-3, 0, 4});
  run.RunFrames(1);
  ExpectNear(viewer->transform.Forward(), Vector3(-3, 0, 10).Normalized(), 1e-5f);
}

}  // namespace
}  // namespace game
