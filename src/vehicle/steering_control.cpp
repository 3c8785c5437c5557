/*
 * Eases the steered suspensions towards the car's limited steering input and shows the same
 * steering on the turned model. The physics step leaves steerAmount behind, and the frame step
 * draws from it.
 */
#include "vehicle/steering_control.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "vehicle/suspension.h"
#include "vehicle/vehicle_parent.h"

namespace game {

namespace mathf = sl::mathf;

void SteeringControl::Start() {
  vp = transform.Root().gameObject.GetComponent<VehicleParent>();
  initialRotation_ = transform.LocalRotation();
  turnCarriesCollider_ = gameObject.GetComponentInChildren<sl::Collider>(true) != nullptr;
}

void SteeringControl::FixedUpdate() {
  const VehicleParent* car = vp.Get();
  if (!car) return;
  float f = 1;
  if (limitSteer) {
    // A stretch of 2 reads the curve at 15 for a car doing 30 m/s, so the limit sets in later.
    const float speed = car->localVelocity.z / steerCurveStretch;
    f = steerCurve.Evaluate(applyInReverse ? std::fabs(speed) : speed);
  }
  steerAmount = f * car->steerInput;
  // Lerp covers a share of what is left: at rate 0.1 and target 1, the angle goes from 0 to 0.1,
  // then 0.19.
  const float rate = steerRate * GetEngine().TimeScale();
  for (const auto& ref : steeredWheels) {
    Suspension* s = ref.Get();
    if (!s) continue;
    const float target =
        s->steerFactor * steerAmount * (s->steerEnabled ? 1.0f : 0.0f) * (s->steerInverted ? -1.0f : 1.0f);
    s->steerAngle = mathf::Lerp(s->steerAngle, target, rate);
  }
}

void SteeringControl::Update() {
  if (!rotate) return;
  if (!GetEngine().Watched() && !turnCarriesCollider_) return;  // only ever seen
  transform.SetLocalRotation(initialRotation_ *
                             sl::Quaternion::AngleAxis(-steerAmount * maxDegreesRotation, sl::Vector3::Forward()));
}

}  // namespace game
