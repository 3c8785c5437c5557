#pragma once
// DriveForce: the drive record passed between the stages of a car's drivetrain.
//
// One record sits on each stage (engine, gearbox, each suspension, each wheel). Every physics
// step a stage hands `rpm`, `torque` and `curve` down to the records below it with SetDrive, and
// the stage below writes `feedbackRPM` for the stage above to read on its next step:
//
//   engine ──SetDrive──▶ gearbox ──SetDrive × split──▶ suspension ──relay──▶ wheel
//          ◀─feedback──         ◀──mean × ratio─────             ◀─────────
//
// Units: rpm is the drivetrain's "revolutions per minute" on this record's side of the gearbox
// (signed, negative = reverse); torque is dimensionless drive strength (a wheel torque of 1 or
// more locks the wheel speed to its target).

#include <cmath>
#include <cstddef>

#include "platform/core/component.h"
#include "platform/math/curve.h"
#include "platform/math/mathf.h"

namespace game {

class DriveForce : public sl::Component {
 public:
  float rpm = 0;          ///< target speed handed down
  float torque = 0;       ///< drive strength handed down
  sl::Curve curve;        ///< the engine torque curve (time = rpm / 1000), passed along for later stages
  float feedbackRPM = 0;  ///< speed reported back up by the stage below
  bool active = true;     ///< whether a gearbox counts and drives this record as an output

  /// Copies rpm, torque and curve from `from`.
  void SetDrive(const DriveForce& from) {
    rpm = from.rpm;
    torque = from.torque;
    curve = from.curve;
  }
  /// As SetDrive(from), with the torque scaled by `torqueFactor`.
  void SetDrive(const DriveForce& from, float torqueFactor) {
    rpm = from.rpm;
    torque = from.torque * torqueFactor;
    curve = from.curve;
  }
};

/// (1 / n) ^ power, the torque share of each of n outputs, for a stage that splits its drive
/// every physics step: worked out again only when n or the power (bit for bit) changes.
class DriveShare {
 public:
  float Of(std::size_t n, float power) {
    if (n != n_ || !sl::mathf::SameBits(power, power_)) {
      n_ = n;
      power_ = power;
      share_ = std::pow(1.0f / static_cast<float>(n), power);
    }
    return share_;
  }

 private:
  std::size_t n_ = 0;  // no split asked for yet
  float power_ = 0, share_ = 0;
};

}  // namespace game
