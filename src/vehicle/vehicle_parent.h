#pragma once
// VehicleParent: the root component of every car.
//
// Drivers (player controls, opponent driver, touch input) put their control inputs here through
// the setters, at any time of a frame or physics step; the engine, gearbox, wheels and assist
// read them. Each physics step it derives the car's motion state (local velocity, grounded
// wheels, averaged ground normal, burnout, reversing) from its rigid body and wheels, keeps the
// ground-aligned orientation object `norm`, and marks crashes from collisions while airborne.
//
// Frames: `localVelocity` and `localAngularVel` are in the car's own frame (x right, y up,
// z forward), m/s and rad/s. Directions are world space.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/math/vector.h"

namespace sl {
class Rigidbody;
class Transform;
}  // namespace sl

namespace game {

class Motor;
class Wheel;

class VehicleParent : public sl::Component {
 public:
  // ---- links (found or created at start)
  sl::Ref<sl::Rigidbody> rb;
  sl::Transform* tr = nullptr;   ///< the car root's transform
  sl::Ref<sl::GameObject> norm;  ///< "<car>'s Normal Orientation": forward = ground normal, up = car forward

  // ---- control inputs (written through the setters)
  float accelInput = 0;   ///< −1..1
  float brakeInput = 0;   ///< −1..1 (0..1 in use)
  float steerInput = 0;   ///< −1 left .. 1 right
  float ebrakeInput = 0;  ///< 0..1
  bool boostButton = false;
  bool upshiftPressed = false;  ///< one-frame press, see Update
  bool downshiftPressed = false;
  float upshiftHold = 0;
  float downshiftHold = 0;
  float pitchInput = 0;  ///< air control, −1..1 (read by the air-control extra)
  float yawInput = 0;
  float rollInput = 0;

  // ---- authored per car
  bool accelAxisIsBrake = false;   ///< a negative accelerator doubles as the brake
  bool brakeIsReverse = false;     ///< the brake drives the car backwards when it is slow
  bool holdEbrakePark = false;     ///< the hand brake latches on while standing still
  float burnoutThreshold = 0.9f;   ///< accelerator and brake above this build a burnout; < 0 disables
  float burnoutSpin = 5;           ///< sideways push of the wheels while steering in a burnout
  float burnoutSmoothness = 0.5f;  ///< 0..1, higher = burnout amount changes more slowly
  sl::Ref<Motor> engine;
  std::vector<sl::Ref<Wheel>> wheels;   ///< fixed order; index 0 seeds the contact averages
  bool hover = false;                   ///< hovering vehicles are not built; kept for the rules that test it
  bool suspensionCenterOfMass = false;  ///< lower the centre of mass by the suspension travel
  sl::Vector3 centerOfMassOffset;       ///< centre of mass in the car's frame, m
  sl::Ref<sl::GameObject> newTow;       ///< a towed vehicle (none on race cars): its contacts never crash
  sl::Ref<VehicleParent> inputInherit;  ///< a car whose inputs this one copies
  bool canCrash = true;
  sl::Ref<sl::AudioSource> crashSnd;
  std::vector<sl::AudioClipRef> crashClips;
  bool playCrashSounds = true;
  sl::Ref<sl::ParticleSystem> sparks;  ///< detached from the car at start
  bool playCrashSparks = true;
  float cameraDistanceChange = 0;  ///< chase camera adjustments
  float cameraHeightChange = 0;

  // ---- computed
  float burnout = 0;  ///< 0..1
  bool stopUpshift = false;
  bool stopDownShift = false;
  sl::Vector3 localVelocity;    ///< body velocity minus ground contact velocity, car frame
  sl::Vector3 localAngularVel;  ///< car frame
  sl::Vector3 forwardDir, rightDir, upDir;
  float forwardDot = 0, rightDot = 0, upDot = 0;  ///< axes · world up
  float velMag = 0, sqrVelMag = 0;                ///< world speed, m/s
  bool reversing = false;
  int groundedWheels = 0;
  sl::Vector3 wheelNormalAverage;
  sl::Vector3 wheelContactsVelocity;
  bool crashing = false;

  // ---- input setters (any time)
  void SetAccel(float f);
  void SetBrake(float f);
  void SetSteer(float f);
  void SetEbrake(float f);
  void SetBoost(bool b) { boostButton = b; }
  void SetPitch(float f);
  void SetYaw(float f);
  void SetRoll(float f);
  void PressUpshift() { upshiftPressed = true; }
  void PressDownshift() { downshiftPressed = true; }
  void SetUpshift(float f) { upshiftHold = f; }
  void SetDownshift(float f) { downshiftHold = f; }

  /// Sets the body's centre of mass from `centerOfMassOffset` (and the suspension travel).
  void SetCenterOfMass();

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const sl::Collision& collision) override;
  void OnCollisionStay(const sl::Collision& collision) override;
  void OnDestroy() override;

 private:
  bool IsCrashContact(const sl::Collider* own) const;
};

}  // namespace game
