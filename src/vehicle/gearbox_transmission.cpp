/*
 * Converts engine drive to wheel drive through the current gear and picks gears, by button press
 * or by rpm range. A physics step runs in a fixed order: count down the drive cut, capture the
 * ratio, find the neighbouring gears, refresh stale rpm ranges, convert the drive, decide an
 * automatic shift, then feed the outputs. Since the shift is decided after the conversion, the
 * outputs still get the old gear's drive in that step, and the cut shows from the next one.
 */
#include "vehicle/gearbox_transmission.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "vehicle/drive_force.h"
#include "vehicle/vehicle_parent.h"

namespace game {

namespace mathf = sl::mathf;

// ---------------------------------------------------------------- Transmission

void Transmission::Start() {
  vp = transform.Root().gameObject.GetComponent<VehicleParent>();
  // Looked up before the second DriveForce is added, so that the search finds the input record and
  // not `newDrive`.
  targetDrive = gameObject.GetComponent<DriveForce>();
  newDrive = gameObject.AddComponent<DriveForce>();
}

void Transmission::SetOutputDrives(float ratio) {
  DriveForce* in = targetDrive.Get();
  const DriveForce* converted = newDrive.Get();
  if (!in || !converted) return;
  int n = 0;
  for (const auto& ref : outputDrives)
    if (const DriveForce* out = ref.Get(); out && out->active) ++n;
  // With every output switched off there is nothing to average; report a free-spinning box
  // rather than 0/0.
  if (n == 0) {
    in->feedbackRPM = 0;
    return;
  }
  const float torqueFactor = share_.Of(static_cast<std::size_t>(n), driveDividePower);
  float sum = 0;
  for (const auto& ref : outputDrives) {
    DriveForce* out = ref.Get();
    if (!out || !out->active) continue;
    // Skid-steered sides can turn against each other: +300 and −300 should report 300, not cancel
    // to 0.
    sum += skidSteerDrive ? std::fabs(out->feedbackRPM) : out->feedbackRPM;
    out->SetDrive(*converted, torqueFactor);
  }
  // Back to the engine's side of the box: a wheel mean of 500 at ratio 3 reports 1500.
  in->feedbackRPM = sum / static_cast<float>(n) * ratio;
}

// ---------------------------------------------------------------- GearboxTransmission

float GearboxTransmission::RatioOf(int index) const {
  // An empty gear list acts as neutral.
  if (gears.empty()) return 0;
  return gears[static_cast<std::size_t>(mathf::Clamp(index, 0, static_cast<int>(gears.size()) - 1))].ratio;
}

void GearboxTransmission::Start() {
  Transmission::Start();
  currentGear = gears.empty() ? 0 : mathf::Clamp(startGear, 0, static_cast<int>(gears.size()) - 1);
  GetFirstGear();
}

void GearboxTransmission::GetFirstGear() {
  for (std::size_t i = 0; i < gears.size(); ++i) {
    // With ratios −4, 0, 4, 2 the neutral is at index 1, so firstGear becomes 2. Without a neutral
    // it keeps its value.
    if (gears[i].ratio == 0) {
      firstGear = static_cast<int>(i) + 1;
      return;
    }
  }
}

void GearboxTransmission::Shift(int dir) {
  const sl::Transform* parent = transform.Parent();
  if (parent && parent->gameObject.CompareTag("AI")) GearShift = true;
  if (health <= 0) return;
  shiftTime = shiftDelay;
  const int last = static_cast<int>(gears.size()) - 1;
  currentGear += dir;
  if (skipNeutral || automatic) {
    // `dir` must be +1 or −1, since 0 would loop forever on a neutral gear. A neutral at either
    // end of the list is not skipped.
    while (currentGear > 0 && currentGear < last && gears[static_cast<std::size_t>(currentGear)].ratio == 0)
      currentGear += dir;
  }
  currentGear = mathf::Clamp(currentGear, 0, last < 0 ? 0 : last);
}

void GearboxTransmission::ShiftToGear(int gear) {
  if (health <= 0) return;
  shiftTime = shiftDelay;
  const int last = static_cast<int>(gears.size()) - 1;
  currentGear = mathf::Clamp(gear, 0, last < 0 ? 0 : last);
}

void GearboxTransmission::CalculateRpmRanges() {
  if (!autoCalculateRpmRanges) return;
  const float m = maxRPM * 1000;
  const std::size_t count = gears.size();
  // Neighbouring ranges are made to overlap. With a limit of 8 (m = 8000) and ratios −4, 0, 4, 2,
  // the gear with ratio 4 gets 0..2000, halved to 0..1000. The next has a top of 4000 and a bottom
  // of 2000 − (4000 − 2000) × 0.5 = 1000, halved to 500..2000.
  for (std::size_t i = 0; i < count; ++i) {
    Gear& g = gears[i];
    const float r = g.ratio;
    const float p = i == 0 ? r : gears[i - 1].ratio;
    const float q = i + 1 == count ? r : gears[i + 1].ratio;
    if (r < 0) {
      g.minRPM = m / r;
      g.maxRPM = q == 0 ? 0 : m / q + (m / q - g.minRPM) * 0.5f;
    } else if (r == 0) {
      g.minRPM = 0;
      g.maxRPM = 0;
    } else {
      g.maxRPM = m / r;
      g.minRPM = p == 0 ? 0 : m / p - (g.maxRPM - m / p) * 0.5f;
    }
    g.minRPM *= 0.5f;
    g.maxRPM *= 0.5f;
  }
}

void GearboxTransmission::Update() {
  if (automatic) return;
  const VehicleParent* car = vp.Get();
  if (!car) return;
  const int count = static_cast<int>(gears.size());
  // The end-of-list tests matter because Shift starts a drive cut even when the clamp leaves the
  // gear unchanged.
  if (car->upshiftPressed && currentGear < count - 1) Shift(1);
  if (car->downshiftPressed && currentGear >= 1) Shift(-1);
}

void GearboxTransmission::FixedUpdate() {
  DriveForce* in = targetDrive.Get();
  DriveForce* out = newDrive.Get();
  if (!in || !out) return;

  health = mathf::Clamp(health, 0.0f, 1.0f);
  // Ends at exactly 0, which AutomaticShift relies on when it compares with 0.
  shiftTime = mathf::FMax(0.0f, shiftTime - GetEngine().TimeScale());

  curGearRatio = RatioOf(currentGear);
  // Wheel-side speed. In neutral this is 0/0 (NaN) or ±inf by ordinary float rules; it only
  // feeds comparisons, which then fail, and is never stored.
  const float wheelRpm = in->feedbackRPM / std::fabs(curGearRatio);

  const int count = static_cast<int>(gears.size());
  const bool skip = skipNeutral || automatic;
  int up = currentGear + 1;
  int down = currentGear - 1;
  if (skip) {
    while (up < count - 1 && RatioOf(up) == 0) ++up;
    while (down > 0 && RatioOf(down) == 0) --down;
  }
  if (count > 0) {
    // At the ends of the list the clamp makes the current gear its own neighbour.
    upperGear = gears[static_cast<std::size_t>(mathf::Clamp(up, 0, count - 1))];
    lowerGear = gears[static_cast<std::size_t>(mathf::Clamp(down, 0, count - 1))];
  }

  if (maxRPM == -1 && in->curve.Length() > 0) {
    maxRPM = in->curve.Keys().back().time;
    CalculateRpmRanges();
  }

  out->curve = in->curve;
  // Also keeps the division by the ratio below away from neutral.
  if (curGearRatio == 0 || shiftTime > 0) {
    out->rpm = 0;
    out->torque = 0;
  } else {
    float r = in->rpm;
    if (automatic && skidSteerDrive) {
      const VehicleParent* car = vp.Get();
      float b = 0;
      float accel = 0;
      if (car) {
        accel = car->accelInput;
        if (car->brakeIsReverse) b = car->brakeInput * (1 - car->burnout);
      }
      // Here the pedals choose the direction: a brake that outweighs the accelerator turns the
      // drive backwards.
      r = std::fabs(in->rpm) * mathf::Sign(accel - b);
    }
    // 6000 rpm at torque 1 through ratio 3 becomes 2000 rpm at torque 3. A negative ratio flips
    // the rpm but not the torque.
    out->rpm = r / curGearRatio;
    out->torque =
        std::fabs(curGearRatio) * in->torque * (legacyTorqueMultiplier ? in->curve.Evaluate(wheelRpm * 0.001f) : 1.0f);
  }

  const Gear current = count > 0 ? gears[static_cast<std::size_t>(currentGear)] : Gear{};
  // The width of the overlap with each neighbour, which AutomaticShift scales by shiftThreshold.
  upshiftDifference = current.maxRPM - upperGear.minRPM;
  downshiftDifference = lowerGear.maxRPM - current.minRPM;

  AutomaticShift(wheelRpm);
  SetOutputDrives(curGearRatio);
}

void GearboxTransmission::AutomaticShift(float wheelRpm) {
  const VehicleParent* car = vp.Get();
  if (!automatic || shiftTime != 0 || !car || car->groundedWheels < 1) return;
  const int count = static_cast<int>(gears.size());

  if (skidSteerDrive || car->burnout != 0) {
    // Tested first because ShiftToGear would restart the cut on every step.
    if (currentGear != firstGear) ShiftToGear(firstGear);
    return;
  }

  const float vz = car->localVelocity.z;
  const float accel = car->accelInput;
  const bool reverseBrake = car->brakeInput > 0 && car->brakeIsReverse;
  if (!(std::fabs(vz) > 1 || accel > 0 || reverseBrake)) return;

  if (currentGear < count - 1) {
    const float t = curGearRatio < 0 ? std::fmin(shiftThreshold, 1.0f) : shiftThreshold;
    // With the ranges 0..1000 and 500..2000 and a threshold of 0.8, the upshift comes at 500 + 500
    // × 0.8 = 900.
    bool pass = wheelRpm >= upperGear.minRPM + upshiftDifference * t;
    if (curGearRatio <= 0 && upperGear.ratio > 0)
      pass = pass || !car->reversing || (accel > 0 && vz > curGearRatio * 10);
    // A brake acting as reverse blocks leaving reverse for neutral or a forward gear.
    if (pass && !(reverseBrake && upperGear.ratio >= 0)) {
      if (vz >= 0 || accel != 0) {
        Shift(1);
        return;
      }
    }
  }

  if (currentGear >= 1) {
    // In the same example the downshift comes at 1000 − 500 × 0.8 = 600. A threshold above 0.5
    // keeps it below the upshift point, so the box does not hunt between the two gears.
    bool pass = wheelRpm <= lowerGear.maxRPM - downshiftDifference * shiftThreshold;
    if (curGearRatio >= 0 && lowerGear.ratio < 0)
      pass = pass || car->reversing || ((accel < 0 || reverseBrake) && vz < curGearRatio * 10);
    if (pass && !(accel > 0 && lowerGear.ratio <= 0)) {
      // Neutral or reverse has to wait until the car has almost stopped moving forward.
      if (lowerGear.ratio > 0 || vz < 1) Shift(-1);
    }
  }
}

}  // namespace game
