#pragma once
// Wheel: a ray-cast wheel with its drive response and tyre friction.
//
// Sits on a child of its Suspension. Each physics step (while `groundContact` is on) it casts a ray down the suspension
// to find the ground, turns its drive record into a wheel speed — the torque sets how far the speed is pulled from the
// ground speed towards the drivetrain's target — and pushes the body with friction accelerations from the forward and
// sideways slip. It reports its speed up the drivetrain as `targetDrive.feedbackRPM`.
//
// Every frame the wheel spins its rim (first child) by its speed; while the engine is unwatched the
// spin is skipped unless a collider rides on the rim (nothing else reads it): one under the rim at
// Start, the hard collider included (colliders put there later are not looked for).
//
// Frames: the wheel object's rotation is rewritten every frame; in it x is the rolling direction
// (−flippedSideFactor × x points to the car's front), z the outward axle and y up. Wheel "rpm" is
// 50 × ground speed / radius (a drivetrain unit, positive rolling forward).

#include <vector>

#include "game_data/car_types.h"  // SlipDependenceMode
#include "platform/core/component.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/math/curve.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace sl {
class Collider;
class Rigidbody;
class Transform;
}  // namespace sl

namespace game {

class DriveForce;
class Suspension;
class VehicleParent;

struct WheelContact {
  bool grounded = false;
  sl::Ref<sl::Collider> col;  ///< the ground hit
  /// The ground's rigid body as the ray found it (nullptr: static ground): friction and spring
  /// push it back without looking it up again.
  sl::Ref<sl::Rigidbody> body;
  sl::Vector3 point;             ///< world
  sl::Vector3 normal;            ///< world, unit
  sl::Vector3 relativeVelocity;  ///< wheel frame, relative to the ground
  float distance = 0;            ///< ground distance beyond the wheel radius, m
  float surfaceFriction = 0;
  int surfaceType = 0;
};

class Wheel : public sl::Component {
 public:
  /// The ground-contact gate of every wheel: while it is off no wheel looks for the ground, so
  /// every car reports no grounded wheel. On by default, so a car driven on its own takes ground
  /// at once; the race session holds it off until its start (it follows GameManager::Update_Meter).
  static inline bool groundContact = true;

  // ---- authored per car
  float tireRadius = 0, rimRadius = 0, tireWidth = 0, rimWidth = 0;  ///< m
  float tirePressure = 1;
  bool popped = false;
  bool canPop = false;
  float airLeakTime = -1;                           ///< ≥ 0 while leaking
  float axleFriction = 0;                           ///< rolling resistance when undriven
  float forwardFriction = 1, sidewaysFriction = 1;  ///< m/s² at full slip, before surface and load
  float forwardRimFriction = 0.5f, sidewaysRimFriction = 0.5f;
  float forwardCurveStretch = 1, sidewaysCurveStretch = 1;  ///< slip scaling
  sl::Curve forwardFrictionCurve = sl::Curve::Linear(0, 0, 1, 1);
  sl::Curve sidewaysFrictionCurve = sl::Curve::Linear(0, 0, 1, 1);
  SlipDependenceMode slipDependence = SlipDependenceMode::sideways;
  sl::Curve normalFrictionCurve = sl::Curve::Linear(0, 1, 1, 1);  ///< by ground steepness (normal · up)
  float feedbackRpmBias = 0;
  sl::Curve rpmBiasCurve = sl::Curve::Linear(0, 0, 1, 1);
  float rpmBiasCurveLimit = sl::mathf::kInfinity;
  bool applyForceAtGroundContact = true;
  bool generateHardCollider = true;  ///< a sphere "Rim Collider" on the "Ignore Wheel Cast" layer
  sl::Ref<sl::AudioSource> impactSnd;
  std::vector<sl::AudioClipRef> tireHitClips;
  sl::AudioClipRef rimHitClip, tireAirClip, tirePopClip;
  bool connected = true;
  /// Where the wheel sits on its travel (0 compressed .. 1 hanging) until its first ground ray:
  /// a car held on its springs before the start has its wheels drawn on the road (StandOnSprings).
  float seatedCompression = 1;

  // ---- found at start (when not set) / computed
  sl::Ref<Suspension> suspensionParent;
  sl::Ref<VehicleParent> vp;
  sl::Ref<sl::Rigidbody> rb;
  sl::Transform* tr = nullptr;
  sl::Transform* rim = nullptr;   ///< first child
  sl::Transform* tire = nullptr;  ///< the rim's first child
  sl::Ref<DriveForce> targetDrive;
  float actualRadius = 0, circumference = 0;
  float currentRPM = 0, rawRPM = 0, actualTargetRPM = 0, actualTorque = 0, actualEbrake = 0;
  float forwardSlip = 0, sidewaysSlip = 0;
  WheelContact contactPoint;
  bool grounded = false;
  float airTime = 0;
  float travelDist = 0;               ///< 0..1 along the travel, eased when extending in the air
  sl::Vector3 contactVelocity;        ///< world velocity of the ground under the wheel
  sl::Vector3 localVel;               ///< world velocity of the body at the force point
  sl::Vector3 forceApplicationPoint;  ///< world
  sl::Vector3 upDir;

  /// Drive response shape: clamp(t, 0, 1) with the default curve and limit.
  float EvaluateTorque(float t) const;
  /// Starts an air leak.
  void Deflate();

  void Start() override;
  void FixedUpdate() override;
  void Update() override;

  void RotateWheel();

 private:
  // What a physics step works on, looked up once at its start: a reference only reads as missing
  // after the end of a frame, so none of them can go away within the step.
  struct StepParts {
    Suspension& sus;
    const VehicleParent& car;
    sl::Rigidbody& body;
    DriveForce& drive;
  };

  // The physics-step stages, in the order FixedUpdate runs them.
  void GetWheelContact(const StepParts& p);
  void GetRawRPM(const StepParts& p);
  void ApplyDrive(const StepParts& p);
  void PositionWheel(const StepParts& p);
  void GetSlip();
  void ApplyFriction(const StepParts& p);
  void ApplyBurnoutSpin(const StepParts& p);
  void UpdateAirLeak();

  // The steer, camber and toe angles last set and the local rotation they gave: the same angles
  // give the same rotation, so while nothing else has turned the wheel RotateWheel skips it.
  sl::Vector3 steerAngles_;
  sl::Quaternion steered_;
  bool hasSteered_ = false;
  bool rimCarriesCollider_ = false;  ///< a collider under the rim at Start: its spin is read
};

}  // namespace game
