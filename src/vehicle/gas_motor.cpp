/*
 * Turns the pedals into a target speed and torque, passes them down the drivetrain and derives the
 * engine's pitch from the speed that comes back. The physics step runs the base part first,
 * because it settles `boosting` and clamps `health`, which both scale the torque here. The frame
 * update runs the base part last, because it plays the `targetPitch` worked out here. Feedback is
 * collected after the torque is set, so the torque answers the previous step's feedback.
 */
#include "vehicle/gas_motor.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "vehicle/drive_force.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/vehicle_parent.h"

namespace game {

namespace mathf = sl::mathf;

namespace {
float LastKeyTime(const sl::Curve& c) { return c.Length() > 0 ? c.Keys().back().time : 0.0f; }

sl::Sequence FlameBurst(GasMotor& motor) {
  for (const auto& ref : motor.boostParticles)
    if (sl::ParticleSystem* p = ref.Get()) p->Play();
  co_await sl::Wait(0.75f);
  for (const auto& ref : motor.boostParticles)
    if (sl::ParticleSystem* p = ref.Get()) p->Stop();
}
}  // namespace

void GasMotor::Start() {
  Motor::Start();
  // Must come before GetMaxRPM, which writes the curve into this record.
  targetDrive = gameObject.GetComponent<DriveForce>();
  GetMaxRPM();
}

void GasMotor::GetMaxRPM() {
  maxRPM = LastKeyTime(torqueCurve);
  DriveForce* own = targetDrive.Get();
  // The record carries the curve from now on, so the stages below can read it before the first step.
  if (own) own->curve = torqueCurve;
  for (const auto& ref : outputDrives) {
    DriveForce* out = ref.Get();
    if (!out) continue;
    if (own) out->curve = own->curve;
    // The gearbox reads its rev limit from the curve on its input record, so the curve is copied
    // first.
    if (auto* gearbox = out->gameObject.GetComponent<GearboxTransmission>()) gearbox->ResetMaxRPM();
  }
}

void GasMotor::FixedUpdate() {
  Motor::FixedUpdate();
  DriveForce* own = targetDrive.Get();
  const VehicleParent* car = vp.Get();
  if (!own || !car) return;
  const float timeScale = GetEngine().TimeScale();

  // While reversing on the brake pedal with the accelerator up, the brake acts as the throttle.
  const float source =
      (car->brakeIsReverse && car->reversing && car->accelInput <= 0) ? car->brakeInput : car->accelInput;
  // Burnout blends in a stronger throttle: accelerator 0.2 with burnout 0.5 gives Lerp(0.2, 0.5,
  // 0.5) = 0.35.
  actualAccel = mathf::Lerp(source, mathf::FMax(car->accelInput, car->burnout), car->burnout);
  const float d = canReverse ? actualAccel : mathf::Clamp(actualAccel, 0.0f, 1.0f);
  actualInput = inputCurve.Evaluate(std::fabs(d)) * mathf::Sign(d);

  const std::size_t n = outputDrives.size();
  // Two outputs with a power of 3 get (1/2)^3 = 0.125 of the torque each.
  const float torqueFactor = n > 0 ? share_.Of(n, driveDividePower) : 0.0f;

  if (!ignition) {
    own->rpm = 0;
    own->torque = 0;
    shifting = false;
    // A stopped engine drives nothing: the outputs get the zero record too, not their last drive.
    for (const auto& ref : outputDrives)
      if (DriveForce* out = ref.Get()) out->SetDrive(*own, torqueFactor);
    return;
  }

  // The curve gives the extra share: 0.2 at the current speed makes b 1.2, raising both target rpm
  // and torque.
  const float b = boosting ? boostPowerCurve.Evaluate(std::fabs(car->localVelocity.z)) + 1 : 1.0f;
  // With inertia 0.4 at time scale 1, each step closes 60% of the gap to the target.
  const float follow = (1 - inertia) * timeScale;
  own->rpm = mathf::Lerp(own->rpm, actualInput * maxRPM * 1000 * b, follow);
  if (own->feedbackRPM <= own->rpm) {
    const float t = mathf::Lerp(own->torque, power * (actualInput == 0 ? 0.0f : 1.0f), follow);
    own->torque = torqueCurve.Evaluate(own->feedbackRPM * 0.001f) * t * b * health;
  } else {
    own->torque = 0;
  }
  own->curve = torqueCurve;

  if (n > 0) {
    float sum = 0;
    for (const auto& ref : outputDrives) {
      DriveForce* out = ref.Get();
      if (!out) continue;
      sum += out->feedbackRPM;
      out->SetDrive(*own, torqueFactor);
    }
    own->feedbackRPM = sum / static_cast<float>(n);
  }

  const GearboxTransmission* gearbox = transmission.Get();
  shifting = gearbox && gearbox->shiftTime > 0;
}

void GasMotor::Update() {
  const DriveForce* own = targetDrive.Get();
  const VehicleParent* car = vp.Get();
  GearboxTransmission* gearbox = transmission.Get();

  if (snd.Get() && ignition && own && car) {
    const float frame = GetEngine().Time().deltaTime;
    if (car->groundedWheels == 0 && actualAccel == 0) {
      airPitch = mathf::Lerp(airPitch, 0, frame * 0.5f);
    } else {
      airPitch = 1;
    }
    const float idle = (actualAccel == 0 && car->groundedWheels > 0) ? 0.5f : 1.0f;
    float shift = 1;
    if (shifting && gearbox) {
      // The sine swells from 0 to 1 and back over the cut. The other form holds 1, then falls:
      // with a shiftDelay of 4 it is 1 down to a shiftTime of 2, and 0.25 at 1.
      shift = pitchIncreaseBetweenShift
                  ? std::sin(gearbox->shiftTime / gearbox->shiftDelay * mathf::kPi)
                  : std::fmin(gearbox->shiftDelay, gearbox->shiftTime * gearbox->shiftTime) / gearbox->shiftDelay;
    }
    pitchFactor = idle * shift * airPitch;
    // A rev limit of 0 (a curve with one key at 0) would divide by zero; such an engine reads 0.
    targetPitch = maxRPM > 0 ? std::fabs(own->feedbackRPM * 0.001f / maxRPM) * pitchFactor : 0.0f;
  }

  if (gearbox && gearbox->GearShift) {
    StartSequence("_Wait", FlameBurst(*this));
    gearbox->GearShift = false;
  }

  Motor::Update();
}

}  // namespace game
