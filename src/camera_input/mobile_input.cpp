/*
 * Carries touch, tilt and mouse input to the things they move. MobileInput holds the button
 * values, clamped by its setters; MobileInputGet looks it up once at start and passes those
 * values, with steering and rotation taken from the tilt, to the VehicleParent on its own object
 * every physics step. InputController is independent of both and works on a display object from
 * the mouse.
 */
#include "camera_input/mobile_input.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "vehicle/vehicle_parent.h"

namespace game {

namespace mathf = sl::mathf;

// ---------------------------------------------------------------- MobileInput

void MobileInput::SetAccel(float f) { accel = mathf::Clamp01(f); }
void MobileInput::SetBrake(float f) { brake = mathf::Clamp01(f); }
void MobileInput::SetSteer(float f) { steer = mathf::Clamp(f, -1.0f, 1.0f); }
void MobileInput::SetEbrake(float f) { ebrake = mathf::Clamp01(f); }

void MobileInput::Start() {
  using O = ScreenOrientation;
  using S = ScreenOrientationState;
  // AutoRotation allows all four directions. The flags are static, so they outlast the scene until
  // another MobileInput starts.
  const bool automatic = screenRot == O::AutoRotation;
  S::autorotateToPortrait = screenRot == O::Portrait || automatic;
  S::autorotateToPortraitUpsideDown = screenRot == O::PortraitUpsideDown || automatic;
  S::autorotateToLandscapeRight = screenRot == O::LandscapeLeft || screenRot == O::LandscapeRight || automatic;
  S::autorotateToLandscapeLeft = screenRot == O::LandscapeLeft || automatic;
  S::orientation = screenRot;
}

// ---------------------------------------------------------------- MobileInputGet

void MobileInputGet::Start() {
  vp = gameObject.GetComponent<VehicleParent>();
  setter = GetEngine().FindObjectOfType<MobileInput>();
}

void MobileInputGet::FixedUpdate() {
  const MobileInput* in = setter.Get();
  VehicleParent* car = vp.Get();
  if (!in || !car) return;
  const sl::Vector3 a = GetEngine().GetInput().Acceleration();
  // The change is per physics step, not per second. With the default factors, tilt going from 0.1
  // to 0.12 steers 0.12 + 0.02 * 10 = 0.32, and holding it there gives 0.12 on the next step.
  accelerationDelta = a - accelerationPrev;
  accelerationPrev = a;

  car->SetAccel(in->accel);
  car->SetBrake(in->brake);
  // Tilt steers, with a kick from how fast the tilt changes.
  car->SetSteer(steerFactor * (a.x + accelerationDelta.x * deltaFactor));
  car->SetEbrake(in->ebrake);
  car->SetBoost(in->boost);
  car->SetYaw(a.x * flipFactor);
  car->SetPitch(-a.z * flipFactor);
}

// ---------------------------------------------------------------- InputController

void InputController::Update() {
  sl::GameObject* orbit = cameraOrbit.Get();
  if (!orbit) return;
  const sl::Input& in = GetEngine().GetInput();
  if (in.GetMouseButton(0)) {
    const sl::Vector3 e = orbit->transform.EulerAngles();
    orbit->transform.SetEulerAngles({e.x, e.y + rotateSpeed * in.GetAxis("Mouse X"), e.z});
  }
  const float scroll = in.GetAxis("Mouse ScrollWheel");
  // Scaling multiplies the present size: a scroll of 0.1 leaves 90 percent, a second one 81
  // percent.
  if (scroll != 0) orbit->transform.SetLocalScale(orbit->transform.LocalScale() * (1 - scroll));
}

}  // namespace game
