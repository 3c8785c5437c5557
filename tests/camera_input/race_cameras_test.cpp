// The race camera effects: the boost field-of-view sequence, the shake's decay, the noise shaker,
// the countdown camera's hand-over, the pre-race placement, the finish rotation and the level-end
// orbit.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "camera_input/race_cameras.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/math/mathf.h"
#include "platform/math/noise.h"
#include "platform/math/quaternion.h"
#include "race/race_links.h"
#include "support/expect_near.h"

namespace game {
namespace {

using sl::Quaternion;
using sl::Vector3;
using sl::testing::ExpectNear;

constexpr float kStep = 0.02f;  // frames and physics steps alike

// Stands in for the drift that the countdown camera starts through the link interface, and counts
// the calls so that a test can tell which object's drift was started.
struct FakeDrift : sl::Component, links::RandomDrift {
  int starts = 0;
  void startLerp() override { ++starts; }
};

// ---------------------------------------------------------------- BoostCamera

struct Boost : ::testing::Test {
  // Members are built in the order they are declared: the runtime first, then the engine reference
  // into it, then the object, then its components. Moving one above something it uses would read
  // it before it exists.
  sl::HeadlessRuntime run{kStep};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* cameraObject = e.CreateObject("Main Camera");
  sl::Camera* camera = cameraObject->AddComponent<sl::Camera>();
  sl::ScreenEffects* effects = cameraObject->AddComponent<sl::ScreenEffects>();
  VUV_CameraShake* shake = cameraObject->AddComponent<VUV_CameraShake>();
  BoostCamera* boost = cameraObject->AddComponent<BoostCamera>();

  // One frame lets the components start before a test calls StartBoost, so the sequence's clock
  // begins at that call.
  void SetUp() override { run.RunFrames(1); }
  /// Runs until `seconds` after the moment the last StartBoost was called.
  void RunTo(float seconds, float& elapsed) {
    // The quotient is rounded because a float division can land just under a whole number, and
    // truncating would then lose a frame. Times must be given in rising order, since elapsed
    // carries over from one call to the next.
    const int frames = static_cast<int>(std::lround((seconds - elapsed) / kStep));
    run.RunFrames(frames);
    elapsed = seconds;
  }
};

TEST_F(Boost, WidensToSeventyThenOneSecondAfterTheStartNarrowsBackToSixty) {
  boost->StartBoost();
  EXPECT_FLOAT_EQ(shake->shake, 0.1f);
  EXPECT_FLOAT_EQ(shake->shakeStrength, 0.1f);
  struct Sample {
    float at, fov, blur;
  };
  // Widening goes from 60 to 70 and the blur from 0.02 to 0.1 over 0.75 s: at 0.36 s that is 60 +
  // 10 * 0.48 = 64.8 and 0.02 + 0.08 * 0.48 = 0.0584. Narrowing takes one second and brings the
  // blur from 0.14 to 0.02, so at 1.02 s the view is 70 - 10 * 0.02 = 69.8 and the blur 0.14 -
  // 0.12 * 0.02 = 0.1376. The blur therefore jumps up at 1 s although the view does not.
  const Sample samples[] = {
      {0.36f, 64.8f, 0.0584f},                             // 0.48 of the 0.75 s widening
      {0.74f, 69.867f, 0.0989f}, {0.76f, 70, 0.1f},        // widened; held
      {0.98f, 70, 0.1f},         {1.02f, 69.8f, 0.1376f},  // the narrowing began at 1 s, from 70 and a blur of 0.14
      {1.5f, 65, 0.08f},         {2.02f, 60, 0.02f},      {2.5f, 60, 0.02f},
  };
  float elapsed = 0;
  for (const Sample& s : samples) {
    RunTo(s.at, elapsed);
    EXPECT_NEAR(camera->fieldOfView, s.fov, 2e-3) << "at " << s.at;
    EXPECT_NEAR(effects->radialBlurIntensity, s.blur, 1e-4) << "at " << s.at;
  }
  EXPECT_FALSE(boost->_isLerping);
}

TEST_F(Boost, ASecondBoostHalfASecondLaterRestartsTheViewAtSixty) {
  boost->StartBoost();
  float elapsed = 0;
  RunTo(0.5f, elapsed);
  // Half a second in, the view is about 60 + 10 * 0.5 / 0.75 = 66.67, far enough from 60 for a
  // restart to be told from a continued widening.
  EXPECT_GT(camera->fieldOfView, 66);
  boost->StartBoost();
  run.RunFrames(1);
  // One frame into the new widening the view is about 60.27. Going on from the old value would
  // have given more than 66.
  EXPECT_NEAR(camera->fieldOfView, 60 + 10 * kStep / 0.75f, 2e-3);
  // The second call does not stop the first sequence, so both are still waiting at this point.
  EXPECT_EQ(boost->RunningSequences("_Wait"), 2) << "each boost runs its own sequence";
}

TEST_F(Boost, TheWideningFollowsDistanceToMove) {
  boost->distanceToMove = 20;
  boost->StartBoost();
  float elapsed = 0;
  RunTo(0.8f, elapsed);
  // At 0.8 s the widening is over and the narrowing has not begun, so the view rests at 60 + 20 =
  // 80.
  EXPECT_NEAR(camera->fieldOfView, 80, 1e-3);
  // The narrowing starts from a fixed 70 and not from the 80 reached, so with a distance of 20 it
  // ends at 70 - 20 = 50. By 2.1 s it has finished.
  RunTo(2.1f, elapsed);
  EXPECT_NEAR(camera->fieldOfView, 50, 1e-3) << "the narrowing goes from 70 down by the same amount";
}

// ---------------------------------------------------------------- VUV_CameraShake

TEST(CameraShake, JittersInsideAShrinkingRadiusThenRestsAtItsRestPosition) {
  // The factor sets how fast the amount runs out: 0.1 lasts 0.1 s at factor 1 and 0.05 s at factor
  // 2.
  struct Case {
    float factor;
  };
  for (const Case c : {Case{1}, Case{2}}) {
    SCOPED_TRACE(c.factor);
    sl::HeadlessRuntime run{kStep};
    sl::GameObject* cam = run.GetEngine().CreateObject("Main Camera");
    auto* shake = cam->AddComponent<VUV_CameraShake>();
    shake->originalPosition = {0, 1, 0};
    shake->decreaseFactor = c.factor;
    shake->Shake(0.1f);
    const float lasts = 0.1f / c.factor;
    float t = 0;
    bool moved = false;
    // The loop stops short of the end because the amount is held at zero there, and the last frame
    // may take off less than a full step. At factor 1 it runs four frames and leaves about 0.02.
    while (t < lasts - 1.5f * kStep) {
      // The amount is read before the frame because the frame both moves the camera and lowers the
      // amount; the offset is bounded by the value it had before the drop.
      const float before = shake->shake;
      run.RunFrames(1);
      t += kStep;
      const float offset = Vector3::Distance(cam->transform.LocalPosition(), shake->originalPosition);
      EXPECT_LE(offset, before + 1e-6f);
      // One random offset may happen to be tiny, so it is enough that the camera left its rest
      // position at some point.
      moved = moved || offset > 0;
      EXPECT_NEAR(shake->shake, before - kStep * c.factor, 1e-6);
    }
    EXPECT_TRUE(moved);
    // Three frames are more than the rest of the shake needs. The checks that follow are exact:
    // the amount must be zero and not slightly negative, and the position must be set to the rest
    // position, not merely come near it.
    run.RunFrames(3);
    EXPECT_EQ(shake->shake, 0);
    EXPECT_EQ(cam->transform.LocalPosition(), Vector3(0, 1, 0));
  }
}

TEST(CameraShake, AtZeroItHoldsTheRestPositionAndTheGaugeWritesTheAmountDirectly) {
  sl::HeadlessRuntime run{kStep};
  sl::GameObject* cam = run.GetEngine().CreateObject("Main Camera");
  auto* shake = cam->AddComponent<VUV_CameraShake>();
  shake->originalPosition = {0, 1, 0};
  // The camera is put far from its rest position to show that the component writes the position
  // even when there is nothing to shake. Another script that moves this camera would be overruled
  // in the same way.
  cam->transform.SetLocalPosition({5, 5, 5});
  run.RunFrames(1);
  EXPECT_EQ(cam->transform.LocalPosition(), Vector3(0, 1, 0));

  // The gauge reaches the shake through the link interface, so the test uses it as well.
  links::CameraShake& link = *shake;
  link.SetShake(0.3f);
  EXPECT_FLOAT_EQ(link.GetShake(), 0.3f);
  EXPECT_FLOAT_EQ(shake->shakeStrength, 0) << "only Shake() sets the strength";
  run.RunFrames(1);
  // The strength is still zero here, so the offset has to come from the amount alone.
  EXPECT_GT(Vector3::Distance(cam->transform.LocalPosition(), {0, 1, 0}), 0);
}

// ---------------------------------------------------------------- CameraShaker

TEST(NoiseGeneratorTest, EachSampleAdvancesTheSeedAlongTheDiagonalAndMapsTheNoiseToMinusOneOne) {
  struct Case {
    sl::Vector2 seed;
    float speed, dt;
  };
  // In the first case the step is 0.5 * 0.1 = 0.05, so the seed goes from (0.25, 0.75) to (0.3,
  // 0.8).
  for (const Case c : {Case{{0.25f, 0.75f}, 0.5f, 0.1f}, Case{{0.9f, 0.1f}, 2, 0.02f}}) {
    NoiseGenerator n(c.seed, c.speed);
    const float v = n.Sample(c.dt);
    const float step = c.speed * c.dt;
    EXPECT_FLOAT_EQ(n.seed.x, c.seed.x + step);
    EXPECT_FLOAT_EQ(n.seed.y, c.seed.y + step);
    // The noise is read at the seed after it has advanced, not before. Doubling it and taking away
    // 1 turns the range 0..1 into -1..1, so that a shake can push both ways.
    EXPECT_FLOAT_EQ(v, 2 * sl::PerlinNoise(c.seed.x + step, c.seed.y + step) - 1);
  }
  sl::Random random(7);
  for (int i = 0; i < 50; ++i) {
    // The other constructor draws the seed from the random source; many draws are checked because
    // a single one could fall inside the range by luck.
    const NoiseGenerator n(random, 1);
    EXPECT_GE(n.seed.x, 0);
    EXPECT_LE(n.seed.x, 1);
    EXPECT_GE(n.seed.y, 0);
    EXPECT_LE(n.seed.y, 1);
  }
}

TEST(CameraShakerTest, MovesOnlyWhileToShakeAndTheOffsetsAddUpInThePlaneOfXAndY) {
  sl::HeadlessRuntime run{kStep};
  sl::GameObject* o = run.GetEngine().CreateObject("Shaken");
  o->transform.SetPosition({1, 2, 3});
  auto* shaker = o->AddComponent<CameraShaker>();
  // ToShake has not been set yet, so ten frames must leave the object exactly where it was.
  run.RunFrames(10);
  EXPECT_EQ(o->transform.Position(), Vector3(1, 2, 3));

  shaker->ToShake = true;
  // The furthest move along one axis in a frame is when the big and the small offset are both at
  // full size and point the same way.
  const float reach = shaker->bigRadius + shaker->smallRadius;
  Vector3 last = o->transform.Position();
  int moves = 0;
  for (int i = 0; i < 30; ++i) {
    run.RunFrames(1);
    const Vector3 now = o->transform.Position();
    EXPECT_EQ(now.z, 3);
    EXPECT_LE(std::fabs(now.x - last.x), reach);
    EXPECT_LE(std::fabs(now.y - last.y), reach);
    // The offset is added to the place the last frame left, not to a fixed home, so the object can
    // wander and does not come back by itself. The bound above therefore holds from frame to
    // frame, not for the whole shake.
    EXPECT_EQ(shaker->initPos, last) << "each frame starts from where the last one left it";
    // Noise can give an offset of zero, so moves are counted and a few still frames are tolerated.
    moves += now != last ? 1 : 0;
    last = now;
  }
  EXPECT_GT(moves, 25);
}

// ---------------------------------------------------------------- Camera_321

TEST(StartCamera, HandsOverHalfASecondPlusTheSecondWaitAfterItStartsWhateverTheFirstWait) {
  // The first wait differs between the cases, yet the hand-over is expected at 0.5 s plus the
  // second wait: 4.5 s for the first two rows, 2 s for the third.
  struct Case {
    float initialWait, secondWait;
  };
  for (const Case c : {Case{0.5f, 4}, Case{3, 4}, Case{0.1f, 1.5f}}) {
    SCOPED_TRACE(c.initialWait * 100 + c.secondWait);
    sl::HeadlessRuntime run{kStep};
    sl::Engine& e = run.GetEngine();
    sl::GameObject* holder = e.CreateObject("Intro Holder");
    // The holder is moved and turned so that the camera's local and world poses differ. Otherwise
    // a detach that kept the local pose would pass unnoticed.
    holder->transform.SetPositionAndRotation({10, 0, 0}, Quaternion::Euler(0, 90, 0));
    auto* holderDrift = holder->AddComponent<FakeDrift>();
    sl::GameObject* intro = e.CreateObject("Intro Camera", holder);
    intro->transform.SetLocalPosition({0, 1, -4});
    auto* ownDrift = intro->AddComponent<FakeDrift>();
    sl::GameObject* main = e.CreateObject("Main Camera");
    // The main camera begins switched off, so that the hand-over is what turns it on.
    main->SetActive(false);
    auto* cam = intro->AddComponent<Camera_321>();
    cam->mainCamera = main;
    cam->initialWaitTime = c.initialWait;
    cam->secondWaitTime = c.secondWait;
    const Vector3 world = intro->transform.Position();
    const Quaternion rotation = intro->transform.Rotation();

    run.RunFrames(1);   // starts
    run.RunFrames(24);  // 0.48 s
    // At 0.48 s the camera still hangs on its holder; two frames later the half second has passed
    // and it must be free, in the same world pose.
    EXPECT_EQ(intro->transform.Parent(), &holder->transform);
    run.RunFrames(2);
    EXPECT_EQ(intro->transform.Parent(), nullptr);
    ExpectNear(intro->transform.Position(), world, 1e-5f);
    EXPECT_TRUE(Quaternion::Approximately(intro->transform.Rotation(), rotation));

    const int handOver = static_cast<int>(std::lround((0.5f + c.secondWait) / kStep));
    // After the starting frame 26 frames have run, and this stops two frames before the hand-over.
    // With a second wait of 4 s that is 225 - 26 - 2 = 197 more frames; the three that follow
    // cross the moment with one to spare.
    run.RunFrames(handOver - 26 - 2);
    EXPECT_TRUE(intro->ActiveSelf());
    EXPECT_FALSE(main->ActiveSelf());
    run.RunFrames(3);
    EXPECT_FALSE(intro->ActiveSelf());
    EXPECT_TRUE(main->ActiveSelf());
    EXPECT_EQ(ownDrift->starts, 1);
    EXPECT_EQ(holderDrift->starts, 0) << "detached: its old parent's drift is not searched";
  }
}

// ---------------------------------------------------------------- ChangeCameraPosBeforeStartingRace

TEST(PreRaceCamera, TakesTheReferencePoseWhenEnabledWithTheFlag) {
  for (const bool flag : {true, false}) {
    SCOPED_TRACE(flag);
    sl::HeadlessRuntime run{kStep};
    sl::Engine& e = run.GetEngine();
    sl::GameObject* main = e.CreateObject("Main Camera");
    sl::GameObject* reference = e.CreateObject("Reference");
    reference->transform.SetPositionAndRotation({4, 2, -6}, Quaternion::Euler(10, 45, 0));
    sl::GameObject* holder = e.CreateObject("Holder");
    // The holder is off while the component is added and filled in, because the component acts on
    // being enabled. Added to an active object, it would run before it had its references.
    holder->SetActive(false);
    auto* c = holder->AddComponent<ChangeCameraPosBeforeStartingRace>();
    c->SetPositionOnEnable = flag;
    c->_MainCamera = main;
    c->_RefrenceTransform = reference;
    holder->SetActive(true);
    // No frame has run, so the pose must be taken during SetActive itself. Without the flag the
    // main camera stays at the origin, unturned.
    ExpectNear(main->transform.Position(), flag ? Vector3(4, 2, -6) : Vector3::Zero());
    EXPECT_EQ(Quaternion::Approximately(main->transform.Rotation(), Quaternion::Euler(10, 45, 0)), flag);
  }
}

// ---------------------------------------------------------------- LevelEndRotateCam

struct FinishRotation : ::testing::Test {
  sl::HeadlessRuntime run{kStep};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* from = e.CreateObject("From");
  sl::GameObject* to = e.CreateObject("To");
  sl::GameObject* cam = e.CreateObject("Finish Camera");

  // The start object keeps its default rotation, so the turn is 90 degrees about the vertical.
  void SetUp() override { to->transform.SetRotation(Quaternion::Euler(0, 90, 0)); }
  // Tests add the component themselves, which lets them choose how far the game clock has run by
  // then.
  LevelEndRotateCam* Add() {
    auto* r = cam->AddComponent<LevelEndRotateCam>();
    r->from = from;
    r->to = to;
    return r;
  }
};

TEST_F(FinishRotation, TurnsWithTheGameClockAndHoldsTheEndAfterOneOverSpeedSeconds) {
  Add();
  // Progress is game time times speed: 5 * 0.1 = 0.5, which is 45 of the 90 degrees. At 10 s it
  // reaches 1 and has to stay there.
  run.RunFrames(250);  // 5 s: halfway at speed 0.1
  EXPECT_NEAR(cam->transform.EulerAngles().y, 45, 1e-2);
  run.RunFrames(250);
  EXPECT_TRUE(Quaternion::Approximately(cam->transform.Rotation(), to->transform.Rotation(), 1e-5f));
  run.RunFrames(100);
  EXPECT_TRUE(Quaternion::Approximately(cam->transform.Rotation(), to->transform.Rotation(), 1e-5f));
}

TEST_F(FinishRotation, ReachedLateItShowsTheEndRotationFromItsFirstFrame) {
  // The clock counts from the start of the game, not from when the component was added: 12 * 0.1 =
  // 1.2 is held at 1, so no turn is seen.
  run.RunFrames(600);  // 12 s into the game
  Add();
  run.RunFrames(1);
  EXPECT_TRUE(Quaternion::Approximately(cam->transform.Rotation(), to->transform.Rotation(), 1e-5f));
}

// ---------------------------------------------------------------- Level1CutScene

struct CutSceneStage {
  // A plain struct rather than a fixture, so that a test can also build a fresh stage for each of
  // its cases.
  sl::HeadlessRuntime run{kStep};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* car = e.CreateObject("Player Car");
  sl::GameObject* holder = e.CreateObject("Cut Scene Holder");
  sl::GameObject* pivot = e.CreateObject("Pivot", holder);
  sl::GameObject* camObject = e.CreateObject("Win Camera", pivot);
  sl::GameObject* playerCamObject = e.CreateObject("Main Camera");
  sl::Camera* playerCamera = playerCamObject->AddComponent<sl::Camera>();
  Level1CutScene* cut = nullptr;

  /// The cut scene waits switched off until the win; the race hands it the car, then it plays.
  void Play(float cameraHeight) {
    car->transform.SetPosition({2, 0, 300});
    // The player's camera is 10 units behind the car. The cut scene takes this place over, so the
    // height chosen here decides how steeply it looks down.
    playerCamObject->transform.SetPosition({2, cameraHeight, 290});
    // The object is switched off before the component is added, so that the references and the car
    // are set by the time it is enabled.
    camObject->SetActive(false);
    cut = camObject->AddComponent<Level1CutScene>();
    cut->pivot = pivot;
    cut->playerCameraMain = playerCamera;
    links::CutSceneCamera& link = *cut;
    link.SetTransform(car);
    camObject->SetActive(true);
  }
  float AimError() const {
    // The angle in degrees between the view direction and the line to the car; zero is a perfect
    // aim.
    return Vector3::Angle(camObject->transform.Forward(), car->transform.Position() - camObject->transform.Position());
  }
};

struct CutScene : ::testing::Test, CutSceneStage {};

TEST_F(CutScene, ItTakesThePlayersCameraPlaceAimsAtTheCarAndSwitchesThatCameraOff) {
  Play(3);
  // No frame has run yet, so the pivot must already have moved to the car when the object was
  // switched on.
  ExpectNear(pivot->transform.Position(), {2, 0, 300});
  run.RunFrames(1);
  EXPECT_EQ(pivot->transform.Parent(), nullptr) << "the pivot leaves its holder";
  EXPECT_EQ(camObject->transform.Parent(), &pivot->transform);
  EXPECT_FALSE(playerCamera->IsEnabled());
  EXPECT_EQ(cut->target.Get(), car);
  EXPECT_LT(AimError(), 1e-2f);
}

TEST_F(CutScene, ThePivotKeepsTurningAndTheOrbitCompletesWhenItComesRoundToNinetyToOneTwenty) {
  Play(3);
  run.RunFrames(1);
  // The yaw starts at 90 and falls by 180 * 0.1 * 0.02 = 0.36 degrees in a frame, to 89.64.
  EXPECT_NEAR(pivot->transform.EulerAngles().y, 90 - 180 * 0.1f * kStep, 1e-3);
  bool wrapped = false;
  float previous = pivot->transform.EulerAngles().y;
  int frames = 1;
  // At the first frame's rate, the 330 degrees down through 0 and on to 120 need about 917 frames.
  // The cap keeps a turn that does not complete from hanging the test.
  while (!cut->isCompleted && frames < 20000) {
    run.RunFrames(1);
    ++frames;
    const float yaw = pivot->transform.EulerAngles().y;
    // The yaw falls from frame to frame, so a jump up of more than 180 can only be the step from 0
    // to 360. It proves a real trip round, as the orbit begins at the edge of the range in which
    // it ends.
    wrapped = wrapped || yaw > previous + 180;  // passed 0 and came round from 360
    previous = yaw;
  }
  ASSERT_TRUE(cut->isCompleted);
  EXPECT_TRUE(wrapped);
  EXPECT_GT(previous, 90);
  EXPECT_LT(previous, 120);
  EXPECT_GE(cut->_from, 0);
  EXPECT_LT(cut->_from, 360);
  run.RunFrames(10);
  // Completion is just a flag for others to read; it stops neither the turn nor the aiming.
  EXPECT_NE(pivot->transform.EulerAngles().y, previous) << "still turning";
  EXPECT_LT(AimError(), 1) << "still aimed at the car";
}

TEST_F(CutScene, TheOrbitKeepsToTheCarAsItRollsOnPastTheLine) {
  Play(3);
  run.RunFrames(1);
  const float radius = Vector3::Distance(camObject->transform.Position(), car->transform.Position());
  for (int frame = 0; frame < 120; ++frame) {
    // The car moves before the frame, and the pivot must reach the new place within that same
    // frame. Over the loop the car covers 60 units, so a pivot left behind would be found out at
    // once.
    car->transform.SetPosition(car->transform.Position() + Vector3(0, 0, 0.5f));  // 30 m/s
    run.RunFrames(1);
    ExpectNear(pivot->transform.Position(), car->transform.Position());
    EXPECT_NEAR(Vector3::Distance(camObject->transform.Position(), car->transform.Position()), radius, 1e-2f);
  }
  EXPECT_LT(AimError(), 1) << "aimed at the car";
}

TEST_F(CutScene, TheCameraStopsReAimingWhileItsPitchIsAboveFifty) {
  struct Case {
    float height;  // above the car, 10 m back: pitch atan(height / 10)
    bool reAims;
  };
  // With the camera 10 units back, a height of 5.77 gives a pitch of about 30 degrees and 17.3
  // gives about 60, one on each side of the limit of 50.
  for (const Case c : {Case{5.77f, true}, Case{17.3f, false}}) {
    SCOPED_TRACE(c.height);
    CutSceneStage f;
    f.Play(c.height);
    f.cut->lerpSpeed = 0;  // the pivot stays at its first yaw
    f.run.RunFrames(1);
    // Look 20° to the side of the car at the same pitch.
    const float pitch = std::atan2(c.height, 10.0f) * sl::mathf::kRad2Deg;
    // The camera goes back to its place behind the car but is turned aside, which gives it an
    // error to correct. The pitch is kept, so the case stays on its side of the limit.
    f.camObject->transform.SetPositionAndRotation(f.car->transform.Position() + Vector3(0, c.height, -10),
                                                  Quaternion::Euler(pitch, 20, 0));
    const float before = f.AimError();
    f.run.RunFrames(1);
    // Re-aiming must remove at least a tenth of the error in one frame; it need not finish. Above
    // the limit the error has to stay as it was.
    if (c.reAims)
      EXPECT_LT(f.AimError(), before * 0.9f);
    else
      EXPECT_NEAR(f.AimError(), before, 1e-3);
  }
}

}  // namespace
}  // namespace game
