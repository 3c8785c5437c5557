#pragma once
// Touch and tilt input.
//
// MobileInput is the scene-wide holder of the on-screen driving buttons' state; the buttons call
// its setters. At start it fixes which screen orientations the device may rotate to (recorded in
// ScreenOrientationState for the platform; a desktop window never rotates). MobileInputGet, on a
// car root, feeds that state and the device tilt into the car's inputs every physics step, only
// when the scene has a MobileInput. InputController turns a display object about its vertical axis
// with a pointer drag and scales it with the scroll input.
//
// Tilt is the accelerometer in g (device frame: x right, y up the screen, z out of it).

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/vector.h"

namespace game {

class VehicleParent;

enum class ScreenOrientation {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5,
};

/// What the game asked of the screen. Lives for the whole run, like the platform's own setting.
struct ScreenOrientationState {
  static inline bool autorotateToPortrait = true;
  static inline bool autorotateToPortraitUpsideDown = true;
  static inline bool autorotateToLandscapeRight = true;
  static inline bool autorotateToLandscapeLeft = true;
  static inline ScreenOrientation orientation = ScreenOrientation::AutoRotation;
};

class MobileInput : public sl::Component {
 public:
  ScreenOrientation screenRot = ScreenOrientation::LandscapeLeft;
  float accel = 0, brake = 0;  ///< 0..1
  float steer = 0;             ///< −1..1
  float ebrake = 0;            ///< 0..1
  bool boost = false;

  void SetAccel(float f);
  void SetBrake(float f);
  void SetSteer(float f);
  void SetEbrake(float f);
  void SetBoost(bool b) { boost = b; }

  void Start() override;
};

class MobileInputGet : public sl::Component {
 public:
  sl::Ref<VehicleParent> vp;    ///< the car root on the same object
  sl::Ref<MobileInput> setter;  ///< the scene's MobileInput
  float steerFactor = 1;
  float flipFactor = 1;
  float deltaFactor = 10;  ///< weight of the tilt change since the last step
  sl::Vector3 accelerationPrev;
  sl::Vector3 accelerationDelta;

  void Start() override;
  void FixedUpdate() override;
};

class InputController : public sl::Component {
 public:
  sl::Ref<sl::GameObject> cameraOrbit;  ///< the object turned and scaled
  float rotateSpeed = 8;                ///< degrees per unit of "Mouse X"

  void Update() override;
};

}  // namespace game
