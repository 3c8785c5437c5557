#pragma once
// Gearboxes: Transmission (the base of every gearbox) and GearboxTransmission (stepped gears).
//
// Each physics step the gearbox takes the engine's rpm and torque from its input record
// `targetDrive`, converts them through the current gear (rpm ÷ ratio, torque × |ratio|) into
// `newDrive`, and hands that to its active `outputDrives` (the suspensions of the driven wheels),
// split by (1 / n) ^ driveDividePower. It reports the mean wheel feedback × ratio back to the
// engine. A gear change cuts the drive for `shiftDelay` physics steps (at time scale 1).
//
// Callers: the player controls call Shift(+1) directly; the car root's one-frame shift presses
// are read each frame; `automatic` shifts by the per-gear rpm ranges (wheel side of the box).

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "vehicle/drive_force.h"

namespace game {

class VehicleParent;

struct Gear {
  float ratio = 0;   ///< negative = reverse, 0 = neutral
  float minRPM = 0;  ///< wheel-side rpm range used by automatic shifting
  float maxRPM = 0;
};

class Transmission : public sl::Component {
 public:
  // ---- authored per car
  float strength = 1;  ///< damage resistance (read by damage handling, not built)
  float health = 1;    ///< 0..1; at 0 the gearbox refuses to shift
  bool automatic = false;
  bool skidSteerDrive = false;
  bool legacyTorqueMultiplier = false;  ///< scale the output torque once more by the torque curve
  std::vector<sl::Ref<DriveForce>> outputDrives;
  float driveDividePower = 3;

  // ---- found at start / computed
  sl::Ref<VehicleParent> vp;
  sl::Ref<DriveForce> targetDrive;  ///< the input record (first DriveForce on this object)
  sl::Ref<DriveForce> newDrive;     ///< the converted drive, added at start
  float maxRPM = -1;                ///< rev limit from the torque curve, thousands; −1 = re-derive next step

  /// Marks the rpm ranges stale; the next physics step re-derives them. Called by the engine.
  void ResetMaxRPM() { maxRPM = -1; }
  /// Hands `newDrive` to the active outputs and reports their mean feedback × ratio upwards.
  void SetOutputDrives(float ratio);

  void Start() override;

 private:
  DriveShare share_;
};

class GearboxTransmission : public Transmission {
 public:
  // ---- authored per car
  std::vector<Gear> gears;  ///< e.g. reverse, neutral, then forward gears with falling ratios
  int startGear = 0;
  bool skipNeutral = false;
  bool autoCalculateRpmRanges = false;
  float shiftDelay = 0;      ///< drive-cut length, physics steps at time scale 1
  float shiftThreshold = 0;  ///< 0..1, where inside the overlap an automatic shift happens

  // ---- computed
  int currentGear = 0;     ///< always within the gear list
  int firstGear = 0;       ///< one past the first neutral gear
  float curGearRatio = 0;  ///< captured at the start of each physics step
  float shiftTime = 0;     ///< remaining drive cut; > 0 while a gear change is in progress
  Gear upperGear, lowerGear;
  float upshiftDifference = 0, downshiftDifference = 0;
  bool GearShift = false;  ///< an opponent car changed gear; the engine fires its flames and clears it

  /// One gear up (+1) or down (−1), jumping over neutral with skipNeutral/automatic; always
  /// starts a drive cut (unless health is 0).
  void Shift(int dir);
  /// Jumps to a gear (clamped) with a drive cut; does not raise GearShift.
  void ShiftToGear(int gear);
  void CalculateRpmRanges();
  void GetFirstGear();

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  float RatioOf(int index) const;
  void AutomaticShift(float wheelRpm);
};

}  // namespace game
