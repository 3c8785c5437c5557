// Touch and tilt input: the button holder's clamps and orientation flags, the tilt steering with
// its kick, and the drag-and-scroll inspector.
#include <cmath>

#include <gtest/gtest.h>

#include "camera_input/mobile_input.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "support/expect_near.h"
#include "vehicle/vehicle_parent.h"

namespace game {
namespace {

using sl::Vector3;

// Setters and fields are reached through member pointers, so one loop covers four pairs with the
// same two checks.
TEST(MobileInputTest, SettersClampToTheirRanges) {
  sl::HeadlessRuntime run{0.02f};
  auto* in = run.GetEngine().CreateObject("Buttons")->AddComponent<MobileInput>();
  // Each row gives the value passed in and the value expected in the field. Accel, brake and
  // ebrake are held to 0..1 and steer to -1..1, so an accel of 1.5 is stored as 1 and a steer of
  // -2 as -1, while a steer of -0.3 is kept as it is.
  struct Case {
    void (MobileInput::*set)(float);
    float MobileInput::*field;
    float given, stored;
  };
  const Case cases[] = {
      {&MobileInput::SetAccel, &MobileInput::accel, 1.5f, 1},
      {&MobileInput::SetAccel, &MobileInput::accel, -0.2f, 0},
      {&MobileInput::SetBrake, &MobileInput::brake, 2, 1},
      {&MobileInput::SetBrake, &MobileInput::brake, 0.4f, 0.4f},
      {&MobileInput::SetSteer, &MobileInput::steer, -2, -1},
      {&MobileInput::SetSteer, &MobileInput::steer, -0.3f, -0.3f},
      {&MobileInput::SetEbrake, &MobileInput::ebrake, -1, 0},
      {&MobileInput::SetEbrake, &MobileInput::ebrake, 7, 1},
  };
  for (const Case& c : cases) {
    (in->*c.set)(c.given);
    EXPECT_FLOAT_EQ(in->*c.field, c.stored) << c.given;
  }
  in->SetBoost(true);
  EXPECT_TRUE(in->boost);
}

TEST(MobileInputTest, StartFixesTheAllowedRotationsAndTheOrientation) {
  using O = ScreenOrientation;
  // The flags stand in the order portrait, upside down, right, left. The two landscape settings
  // are not mirror images: LandscapeLeft allows both sides, LandscapeRight allows the right side
  // alone.
  struct Case {
    O rot;
    bool portrait, upsideDown, right, left;
  };
  const Case cases[] = {
      {O::Portrait, true, false, false, false},     {O::PortraitUpsideDown, false, true, false, false},
      {O::LandscapeLeft, false, false, true, true}, {O::LandscapeRight, false, false, true, false},
      {O::AutoRotation, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rot));
    sl::HeadlessRuntime run{0.02f};
    // The setting has to be in place before the first frame, because the flags are checked after a
    // single one.
    run.GetEngine().CreateObject("Buttons")->AddComponent<MobileInput>()->screenRot = c.rot;
    run.RunFrames(1);
    // The flags are shared by the whole program rather than owned by the component, so values from
    // the previous case are still there. That is why each case checks all four, including those
    // expected to be false.
    EXPECT_EQ(ScreenOrientationState::autorotateToPortrait, c.portrait);
    EXPECT_EQ(ScreenOrientationState::autorotateToPortraitUpsideDown, c.upsideDown);
    EXPECT_EQ(ScreenOrientationState::autorotateToLandscapeRight, c.right);
    EXPECT_EQ(ScreenOrientationState::autorotateToLandscapeLeft, c.left);
    EXPECT_EQ(ScreenOrientationState::orientation, c.rot);
  }
}

// A car root whose own step is off, so only the touch input writes its inputs; one physics step
// per frame.
struct TiltScene {
  sl::HeadlessRuntime run{0.02f};
  sl::Engine& e = run.GetEngine();
  MobileInput* buttons = nullptr;
  VehicleParent* vp = nullptr;
  MobileInputGet* get = nullptr;

  // Without the holder, buttons stays null, so a test that presses buttons must pass true.
  explicit TiltScene(bool withButtons) {
    if (withButtons) buttons = e.CreateObject("Buttons")->AddComponent<MobileInput>();
    sl::GameObject* car = e.CreateObject("Car");
    vp = car->AddComponent<VehicleParent>();
    vp->SetEnabled(false);
    get = car->AddComponent<MobileInputGet>();
  }
  // The tilt is set before the frame runs, so that frame's physics step already sees it.
  void Step(Vector3 tilt) {
    e.GetInput().SetAcceleration(tilt);
    run.RunFrames(1);
  }
};

// The car's inputs start from values that the tilt could not produce by chance. The second step
// swings from 0.5 to -0.5, a change that would kick the steering if a holder were present.
TEST(MobileInputGetTest, WithoutButtonHolderTheCarsInputsAreNeverTouched) {
  TiltScene s(false);
  s.vp->steerInput = 0.3f;
  s.vp->accelInput = 0.7f;
  s.Step({0.5f, 0, 0.2f});
  s.Step({-0.5f, 0, 0});
  EXPECT_FLOAT_EQ(s.vp->steerInput, 0.3f);
  EXPECT_FLOAT_EQ(s.vp->accelInput, 0.7f);
  EXPECT_FLOAT_EQ(s.vp->yawInput, 0);
}

TEST(MobileInputGetTest, LevelTiltSteersNothingAndASuddenChangeKicksForOneStep) {
  for (const float factor : {1.0f, 0.5f}) {
    SCOPED_TRACE(factor);
    TiltScene s(true);
    s.get->steerFactor = factor;
    // Level steps first make the remembered tilt zero, so the next change is measured from a known
    // state.
    for (int i = 0; i < 3; ++i) {
      s.Step({});
      EXPECT_FLOAT_EQ(s.vp->steerInput, 0);
    }
    s.Step({0.05f, 0, 0});
    // The steering is the factor times the tilt plus a kick of 0.5 in the direction of the change.
    // With factor 0.5 the three steps give 0.275, then 0.025, then -0.25; the last has no tilt
    // left and is the kick alone.
    EXPECT_NEAR(s.vp->steerInput, factor * (0.05f + 0.5f), 1e-6);
    s.Step({0.05f, 0, 0});
    EXPECT_NEAR(s.vp->steerInput, factor * 0.05f, 1e-6) << "the kick lasts one step";
    s.Step({0, 0, 0});
    EXPECT_NEAR(s.vp->steerInput, factor * -0.5f, 1e-6) << "tilting back kicks the other way";
  }
}

TEST(MobileInputGetTest, RelaysTheButtonsAndTurnsTiltIntoAirControl) {
  TiltScene s(true);
  s.buttons->SetAccel(0.8f);
  s.buttons->SetBrake(0.2f);
  s.buttons->SetEbrake(1);
  s.buttons->SetBoost(true);
  s.get->flipFactor = 2;
  s.Step({0.3f, -1, 0.2f});
  // The same tilt is given twice because the first step is a change and carries the kick. On the
  // second nothing changes, so steerInput is the plain 0.3.
  s.Step({0.3f, -1, 0.2f});
  EXPECT_FLOAT_EQ(s.vp->accelInput, 0.8f);
  EXPECT_FLOAT_EQ(s.vp->brakeInput, 0.2f);
  EXPECT_FLOAT_EQ(s.vp->ebrakeInput, 1);
  EXPECT_TRUE(s.vp->boostButton);
  // The flip factor of 2 scales the air control: yaw is 0.3 * 2 = 0.6 and pitch is -0.2 * 2 =
  // -0.4. Steering is not scaled by it, and the tilt's y of -1 shows up in none of the three.
  EXPECT_FLOAT_EQ(s.vp->yawInput, 0.6f);
  EXPECT_FLOAT_EQ(s.vp->pitchInput, -0.4f);
  EXPECT_FLOAT_EQ(s.vp->steerInput, 0.3f);
}

TEST(InputControllerTest, ADragTurnsAboutTheVerticalAndScrollScalesPerFrame) {
  sl::HeadlessRuntime run{0.02f};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* shown = e.CreateObject("Shown Car");
  shown->transform.SetEulerAngles({10, 20, 0});
  auto* c = e.CreateObject("Inspector")->AddComponent<InputController>();
  c->cameraOrbit = shown;

  e.GetInput().SetAxis("Mouse X", 2);
  run.RunFrames(1);
  sl::testing::ExpectNear(shown->transform.EulerAngles(), {10, 20, 0}, 1e-3f);  // not held: no turn

  e.GetInput().PressMouse(0);
  // With the button held, an axis value of 2 turns the yaw from 20 to 36, which is 8 degrees per
  // unit. The pitch of 10 must survive the turn.
  e.GetInput().SetAxis("Mouse X", 2);
  run.RunFrames(1);
  sl::testing::ExpectNear(shown->transform.EulerAngles(), {10, 36, 0}, 1e-3f);

  // The axis is set again before each frame. A scroll of 0.1 takes a tenth off the current size,
  // so three frames leave 0.9 * 0.9 * 0.9 = 0.729 of it rather than 0.7.
  for (int i = 0; i < 3; ++i) {
    e.GetInput().SetAxis("Mouse ScrollWheel", 0.1f);
    run.RunFrames(1);
  }
  run.RunFrames(2);  // no scroll: the size stays
  sl::testing::ExpectNear(shown->transform.LocalScale(), Vector3::One() * std::pow(0.9f, 3.0f), 1e-5f);
}

}  // namespace
}  // namespace game
