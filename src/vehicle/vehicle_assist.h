#pragma once
// VehicleAssist: corrective accelerations for a car, every physics step while enabled.
//
// Downforce growing with forward speed, a yaw-rate assist for steering and sliding (optionally
// aiming at a drift angle), a push that turns sideways sliding into travel, recovery of an
// overturned car with the `rolledOver` flag, extra angular drag just after leaving the ground and
// a vertical speed limit. With the defaults only the downforce acts (1 m/s² down at 20 m/s).
// Every force is a mass-independent acceleration and every torque an angular acceleration that
// ignores inertia; "relative" means in the car body's frame (x right, y up, z forward).
//
// Enabled by the race start on the player's car, switched by the spawner's assist option and
// switched off by the jet set piece.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/curve.h"
#include "platform/math/mathf.h"

namespace sl {
class Rigidbody;
class Transform;
}  // namespace sl

namespace game {

class VehicleParent;

class VehicleAssist : public sl::Component {
 public:
  // ---- authored per car
  bool basedOnWheelsGrounded = false;  ///< act only with every wheel on the ground
  float driftSpinAssist = 0;           ///< yaw assist strength; ≤ 0 = off
  float driftSpinSpeed = 0;            ///< target yaw rate at full steering, rad/s
  float driftSpinExponent = 1;
  bool autoSteerDrift = false;
  float maxDriftAngle = 70;                                   ///< degrees
  sl::Curve driftSpinCurve = sl::Curve::Linear(0, 0, 10, 1);  ///< yaw-assist scale by sideways speed (m/s)
  float driftPush = 0;                                        ///< ≤ 0 = off
  bool straightenAssist = false;
  float downforce = 1;  ///< ≤ 0 = off
  bool invertDownforceInReverse = false;
  bool applyDownforceInAir = false;
  sl::Curve downforceCurve = sl::Curve::Linear(0, 0, 20, 1);  ///< downforce scale by forward speed (m/s)
  bool autoRollOver = false;
  bool steerRollOver = false;
  float rollCheckDistance = 1;   ///< m; ≤ 0 = never overturned
  float rollOverForce = 1;       ///< rad/s²
  float rollSpeedThreshold = 0;  ///< m/s; overturned only below this speed
  bool angularDragOnJump = false;
  float fallSpeedLimit = sl::mathf::kInfinity;  ///< m/s
  bool applyFallLimitUpwards = false;

  // ---- found at start / computed
  sl::Transform* tr = nullptr;
  sl::Ref<sl::Rigidbody> rb;
  sl::Ref<VehicleParent> vp;
  float groundedFactor = 1;    ///< 1, or 0 while not every wheel is down (with basedOnWheelsGrounded)
  float targetDriftAngle = 0;  ///< degrees
  bool rolledOver = false;
  float initialAngularDrag = 0;
  float angDragTime = 0;

  void Start() override;
  void FixedUpdate() override;

  // The physics-step stages, in the order FixedUpdate runs them.
  void ApplySpinAssist();
  void ApplyDriftPush();
  void ApplyDownforce();
  void RollOver();
};

}  // namespace game
