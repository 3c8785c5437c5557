// Motion behaviours: pose and fill lerps, the random drift's 2.5 s legs, the interface shaker's
// decay, random and steady rotation, and the slowable mover.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "effects/motion.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/math/quaternion.h"
#include "platform/ui/graphic.h"
#include "race/race_links.h"
#include "support/expect_near.h"

namespace game {
namespace {

using sl::Vector3;
using sl::testing::ExpectNear;

// Drives behaviours that change a pose, a fill or a rotation as frames pass, and compares them
// with values worked out from the frame count. Behaviours that start on enable are held inactive
// until their fields are set; others are started by a call or simply left to run. Random results
// are checked by their bounds and by how much they vary, since exact values are not known. The
// drift and the mover are also called through their interfaces in `links`, which reach the same
// component.
TEST(LerpPositionTest, LerpsPoseOverTheDurationAndSignalsTheEndOnce) {
  sl::HeadlessRuntime run{0.05f};
  sl::GameObject* o = run.GetEngine().CreateObject("Mover");
  o->SetActive(false);
  auto* lerp = o->AddComponent<LerpPosition>();
  lerp->initialPosition = {0, 0, 0};
  lerp->finalPosition = {4, 2, 0};
  lerp->initialEulerAngles = {0, -40, 0};
  lerp->finalEulerAngles = {0, 40, 0};
  lerp->lerpDuration = 2;
  lerp->startOnEnable = true;
  int ends = 0;
  lerp->lerpEndEvent.AddListener([&] { ++ends; });
  o->SetActive(true);
  run.RunSeconds(1);
  ExpectNear(o->transform.LocalPosition(), {2, 1, 0}, 1e-4f);
  EXPECT_NEAR(o->transform.LocalEulerAngles().y, 0, 1e-3);
  EXPECT_EQ(ends, 0);
  run.RunSeconds(0.9);
  EXPECT_EQ(ends, 0);
  run.RunSeconds(0.15);
  ExpectNear(o->transform.LocalPosition(), {4, 2, 0}, 1e-5f);
  EXPECT_NEAR(o->transform.LocalEulerAngles().y, 40, 1e-3);
  EXPECT_EQ(ends, 1);
  run.RunSeconds(1);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(lerp->isLerping);
}

// The lerp has to finish with no time passing: one frame must give the final pose and one end
// event, with no division by the zero duration reaching the position.
TEST(LerpPositionTest, AZeroDurationLandsOnTheFinalPoseAtOnceEvenWhilePaused) {
  sl::HeadlessRuntime run{0.05f};
  run.GetEngine().SetTimeScale(0);  // no time passes: 0 of 0 s
  sl::GameObject* o = run.GetEngine().CreateObject("Mover");
  auto* lerp = o->AddComponent<LerpPosition>();
  lerp->finalPosition = {4, 2, 0};
  lerp->lerpDuration = 0;
  int ends = 0;
  lerp->lerpEndEvent.AddListener([&] { ++ends; });
  lerp->StartLerp();
  run.RunFrames(1);
  ExpectNear(o->transform.LocalPosition(), {4, 2, 0});
  EXPECT_EQ(ends, 1);
}

TEST(LerpPositionTest, WithoutStartOnEnableNothingMoves) {
  sl::HeadlessRuntime run{0.05f};
  sl::GameObject* o = run.GetEngine().CreateObject("Mover");
  auto* lerp = o->AddComponent<LerpPosition>();
  // A target away from the origin, so that a lerp which started by itself would show up as
  // movement.
  lerp->finalPosition = {4, 2, 0};
  run.RunSeconds(1);
  ExpectNear(o->transform.LocalPosition(), Vector3::Zero());
}

TEST(LerpPositionTest, CapturedAnglesAreWrappedIntoMinus180To180) {
  struct Case {
    float given, wrapped;
  };
  // The result lies above -180 and up to 180 inclusive: 180 stays, 181 becomes 181 - 360 = -179,
  // and 540 becomes 540 - 360 = 180. The last two cases show that a full extra turn is removed as
  // well.
  for (const Case c : {Case{0, 0}, Case{90, 90}, Case{180, 180}, Case{181, -179}, Case{270, -90}, Case{359.5f, -0.5f},
                       Case{540, 180}, Case{720, 0}}) {
    EXPECT_NEAR(LerpPosition::WrapAngle(c.given), c.wrapped, 1e-4) << c.given;
  }
  sl::HeadlessRuntime run{0.05f};
  sl::GameObject* o = run.GetEngine().CreateObject("Mover");
  auto* lerp = o->AddComponent<LerpPosition>();
  o->transform.SetLocalPosition({1, 2, 3});
  o->transform.SetLocalEulerAngles({0, 270, 0});
  lerp->SetInitialTransform();
  ExpectNear(lerp->initialPosition, {1, 2, 3});
  ExpectNear(lerp->initialEulerAngles, {0, -90, 0}, 1e-3f);
  // 200 is wrapped to 200 - 360 = -160 while 10 is already in range and stays. The new pose must
  // go to the final fields, not the initial ones.
  o->transform.SetLocalEulerAngles({10, 200, 0});
  lerp->SetFinalTransform();
  ExpectNear(lerp->finalEulerAngles, {10, -160, 0}, 1e-3f);
}

TEST(LerpFillUpTest, EmptiesWhenEnabledAndFillsByPointThreeASecond) {
  sl::HeadlessRuntime run{0.05f};
  sl::Engine& e = run.GetEngine();
  auto* bar = e.CreateObject("Bar")->AddComponent<sl::Image>();
  sl::GameObject* holder = e.CreateObject("Loading");
  holder->SetActive(false);
  holder->AddComponent<LerpFillUp>()->LoadFilling = bar;
  holder->SetActive(true);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0);
  run.RunSeconds(1);
  EXPECT_NEAR(bar->FillAmount(), 0.3f, 1e-4);
  // 3.2 s at 0.3 a second is 0.96, not yet full. The next 0.2 s would give 1.02, so the exact 1
  // below also checks the upper limit.
  run.RunSeconds(2.2);
  EXPECT_LT(bar->FillAmount(), 1);
  run.RunSeconds(0.2);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 1);
}

TEST(RandomLerpTest, EveryLegTakesTwoAndAHalfSecondsWhateverTheDuration) {
  // One duration is shorter than a leg and one longer, so a leg that followed the field would fail
  // in one direction or the other.
  for (const float duration : {0.5f, 10.0f}) {
    SCOPED_TRACE(duration);
    sl::HeadlessRuntime run{0.05f};
    sl::GameObject* o = run.GetEngine().CreateObject("Camera Drift");
    o->transform.SetLocalPosition({0, 0.3f, 0});
    auto* drift = o->AddComponent<RandomLerp>();
    drift->duration = duration;
    links::RandomDrift& link = *drift;
    link.startLerp();
    for (int leg = 0; leg < 4; ++leg) {
      // Both ends are copied before the frames run, because the component overwrites them when the
      // leg finishes.
      const Vector3 from = drift->initialPosition;
      const Vector3 to = drift->finalPosition;
      // The same bounds hold on every leg: x within 0.2 of 0, y within 0.4 of 0.3 and z within 0.5
      // of 0. Although a leg starts where the last one ended, the drift cannot wander off.
      EXPECT_GE(to.x, -0.2f);
      EXPECT_LE(to.x, 0.2f);
      EXPECT_GE(to.y, -0.1f);
      EXPECT_LE(to.y, 0.7f);
      EXPECT_GE(to.z, -0.5f);
      EXPECT_LE(to.z, 0.5f);
      run.RunFrames(25);  // 1.25 s: half way
      ExpectNear(o->transform.LocalPosition(), Vector3::Lerp(from, to, 0.5f), 1e-4f);
      // 25 + 24 frames make 2.45 s; the single frame after this completes the 50 frames of a 2.5 s
      // leg.
      run.RunFrames(24);
      EXPECT_EQ(drift->finalPosition, to) << "still on the same leg just before 2.5 s";
      run.RunFrames(1);
      ExpectNear(o->transform.LocalPosition(), to, 1e-5f);
      EXPECT_EQ(drift->initialPosition, o->transform.LocalPosition()) << "the next leg starts from there";
      EXPECT_NE(drift->finalPosition, to);
    }
  }
}

TEST(UIShakerTest, TheAmplitudeFallsByFrameTimeTimesHalfTheStrengthThenTheElementRests) {
  sl::HeadlessRuntime run{0.05f};
  sl::GameObject* o = run.GetEngine().CreateObject("Banner");
  o->transform.SetLocalPosition({100, 50, 0});
  auto* shaker = o->AddComponent<UI_Shaker>();
  shaker->shakeStrength = 2;  // 1 unit of amplitude a second
  for (int i = 0; i < 20; ++i) {
    // Read before the frame, because the amplitude drops during it. The offset is held to the
    // larger, earlier value.
    const float before = shaker->shake;
    run.RunFrames(1);
    EXPECT_LE(Vector3::Distance(o->transform.LocalPosition(), {100, 50, 0}), before + 1e-4f);
    EXPECT_NEAR(shaker->shake, before - 0.05f, 1e-5);
  }
  // The amplitude began at 3 and lost 0.05 in each of 20 frames, which leaves 2.
  EXPECT_NEAR(shaker->shake, 2, 1e-4);
  // The remaining 2 units take 2 s, so this runs just past the end. The amplitude must stop at
  // exactly 0, and the element must return exactly to where it began.
  run.RunSeconds(2.1);
  EXPECT_EQ(shaker->shake, 0);
  EXPECT_EQ(o->transform.LocalPosition(), Vector3(100, 50, 0));
}

TEST(UIShakerTest, WithNoStrengthItShakesForEverAtItsAmplitude) {
  sl::HeadlessRuntime run{0.05f};
  sl::GameObject* o = run.GetEngine().CreateObject("Banner");
  auto* shaker = o->AddComponent<UI_Shaker>();
  run.RunSeconds(10);
  EXPECT_FLOAT_EQ(shaker->shake, 3);
  float furthest = 0;
  for (int i = 0; i < 20; ++i) {
    run.RunFrames(1);
    // The element rests at the origin, so the length of its position is the shake offset itself.
    const float d = o->transform.LocalPosition().Magnitude();
    EXPECT_LE(d, 3 + 1e-5f);
    furthest = std::fmax(furthest, d);
  }
  // A motionless element would also meet the upper limit above, so this checks that it really
  // moves.
  EXPECT_GT(furthest, 1);
}

TEST(ObjectRotateOnEnableTest, SetsOnlyTheFlaggedAnglesToRandomValuesFromOneTo360) {
  struct Case {
    bool x, y, z;
  };
  for (const Case c : {Case{false, true, false}, Case{true, false, true}}) {
    SCOPED_TRACE(c.x * 100 + c.y * 10 + c.z);
    sl::HeadlessRuntime run{0.05f};
    std::set<float> seen;
    for (int i = 0; i < 20; ++i) {
      sl::GameObject* o = run.GetEngine().CreateObject("Prop");
      o->SetActive(false);
      o->transform.SetLocalEulerAngles({10, 20, 30});
      auto* r = o->AddComponent<ObjectRotateOnEnable>();
      r->RotateX = c.x;
      r->RotateY = c.y;
      r->RotateZ = c.z;
      o->SetActive(true);
      const Vector3 after = o->transform.LocalEulerAngles();
      // With only the yaw random, the other two angles can be read back directly. A random pitch
      // beyond 90 degrees can read back as a different but equal set of angles, so the other case
      // checks the rotation itself.
      if (c.y) {
        EXPECT_NEAR(after.x, 10, 1e-3);
        EXPECT_NEAR(after.z, 30, 1e-3);
        EXPECT_GE(after.y, 1 - 1e-3);
        seen.insert(after.y);
      } else {
        // Euler(x, 20, z) = yaw 20 · pitch x · roll z: without the yaw, forward stays in the y-z plane.
        const Vector3 f = sl::Quaternion::Euler(0, -20, 0) * (o->transform.LocalRotation() * Vector3::Forward());
        EXPECT_NEAR(f.x, 0, 1e-4) << "the yaw is kept";
        // Packs two angles into one number for the set: 12 and 34 give 12034.
        seen.insert(after.x * 1000 + after.z);
      }
    }
    EXPECT_GT(seen.size(), 15u) << "each object draws its own angles";
  }
}

TEST(CustomAutoMoveRotateTest, MovesAlongItsOwnAxesAndATriggerSlowsItWithALogLine) {
  sl::HeadlessRuntime run{0.05f};
  sl::GameObject* o = run.GetEngine().CreateObject("Mover");
  // The quarter turn points the object's own z axis along world x, so 2 units a second along z end
  // at (2, 0, 0).
  o->transform.SetRotation(sl::Quaternion::Euler(0, 90, 0));
  auto* mover = o->AddComponent<CustomAutoMoveRotate>();
  mover->_MovePerUnitPerSec = {0, 0, 2};
  mover->_DecreaseFactor = {0, 0, 0.5f};
  run.RunSeconds(1);
  ExpectNear(o->transform.Position(), {2, 0, 0}, 1e-4f);

  sl::debug::LogCapture log;
  links::SlowableMover& link = *mover;
  link.DecreaseValues();
  ExpectNear(mover->_MovePerUnitPerSec, {0, 0, 1.5f});
  EXPECT_TRUE(log.Contains("Speed decreased : (0.00, 0.00, 1.50)"));
  // The second leg adds 1.5 to the 2 already covered, giving 3.5, so the slowing affects only the
  // movement after it.
  run.RunSeconds(1);
  ExpectNear(o->transform.Position(), {3.5f, 0, 0}, 1e-4f);
}

TEST(RotateLoadingTest, TurnsBySpeedOver75DegreesEveryFrameWhateverTheFrameTime) {
  for (const float frame : {0.02f, 0.1f}) {
    sl::HeadlessRuntime run{frame};
    sl::GameObject* o = run.GetEngine().CreateObject("Spinner");
    o->AddComponent<RotateLoading>()->speed = 150;
    // 150 / 75 is 2 degrees a frame, so ten frames give 20 degrees whether they last 0.2 s or 1 s
    // in all.
    run.RunFrames(10);
    EXPECT_NEAR(o->transform.LocalEulerAngles().z, 20, 1e-3) << frame;
  }
}

}  // namespace
}  // namespace game
