#pragma once
// GasMotor: the combustion engine of every car.
//
// Each physics step (after the Motor base part) it shapes the car's accelerator into a target
// engine speed and a torque, on its own drive record `targetDrive`, and hands both to its
// `outputDrives` (normally the gearbox's input record), split by (1 / n) ^ driveDividePower. The
// gearbox reports the wheels' speed back as `targetDrive.feedbackRPM`; the torque is 0 on any
// step where that feedback is above the engine's target rpm. Each frame it turns the feedback
// into `targetPitch` (see Motor) and fires the exhaust flames for 0.75 s when an opponent's
// gearbox flags a gear change.
//
// Units: rpm as in DriveForce; `maxRPM` and the torque curve's time axis in thousands of rpm.

#include <vector>

#include "platform/core/ref.h"
#include "platform/math/curve.h"
#include "vehicle/drive_force.h"
#include "vehicle/motor.h"

namespace game {

class GearboxTransmission;

class GasMotor : public Motor {
 public:
  // ---- authored per car
  sl::Curve torqueCurve = sl::Curve::EaseInOut(0, 0, 8, 1);  ///< torque fraction by rpm / 1000; last key = rev limit
  float inertia = 0;                                         ///< 0..1: 0 jumps to the targets, towards 1 slower
  bool canReverse = false;
  std::vector<sl::Ref<DriveForce>> outputDrives;
  float driveDividePower = 3;
  sl::Ref<GearboxTransmission> transmission;  ///< whose shift state the sound and flames follow
  bool pitchIncreaseBetweenShift = false;

  // ---- found at start / computed
  sl::Ref<DriveForce> targetDrive;  ///< the engine's own record, on the engine object
  float maxRPM = 0;                 ///< rev limit, thousands of rpm (last key of torqueCurve)
  float actualAccel = 0;            ///< accelerator after burnout blending, −1..1
  bool shifting = false;            ///< the gearbox is in a drive cut

  /// Re-reads the rev limit from the torque curve and has every output's gearbox re-derive its
  /// rpm ranges.
  void GetMaxRPM();

  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  DriveShare share_;
};

}  // namespace game
