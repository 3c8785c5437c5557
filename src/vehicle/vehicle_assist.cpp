/*
 * Nudges the car with accelerations worked out from the state VehicleParent keeps: local velocity,
 * axes, inputs and grounded wheel count. Each physics step first settles groundedFactor, which
 * scales the yaw assist, the drift push and the downforce on the ground, and then runs the enabled
 * stages. The yaw assist and the drift push run only with a wheel down, while the roll-over
 * recovery needs every wheel off the ground.
 */
#include "vehicle/vehicle_assist.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "vehicle/global_control.h"
#include "vehicle/vehicle_parent.h"

namespace game {

using sl::Vector3;
namespace mathf = sl::mathf;

void VehicleAssist::Start() {
  tr = &transform.Root();
  sl::GameObject& car = tr->gameObject;
  rb = car.GetComponent<sl::Rigidbody>();
  vp = car.GetComponent<VehicleParent>();
  // Kept as the value to go back to, because the jump handling overwrites the body's own drag.
  if (const sl::Rigidbody* body = rb.Get()) initialAngularDrag = body->angularDrag;
}

void VehicleAssist::FixedUpdate() {
  sl::Rigidbody* body = rb.Get();
  const VehicleParent* car = vp.Get();
  if (!body || !car) return;

  if (car->groundedWheels >= 1) {
    if (basedOnWheelsGrounded) {
      const int count = static_cast<int>(car->wheels.size());
      // Whole-number quotient on purpose: 1 with every wheel down, else 0 (not a fraction).
      groundedFactor =
          count > 0 ? static_cast<float>(car->groundedWheels / count) : 0.0f;  // NOLINT(bugprone-integer-division)
    } else {
      groundedFactor = 1;
    }
    angDragTime = 20;
    body->angularDrag = initialAngularDrag;
    if (driftSpinAssist > 0) ApplySpinAssist();
    if (driftPush > 0) ApplyDriftPush();
  } else if (angularDragOnJump) {
    // The count starts at 20 on the ground and loses the time scale each step, so at scale 1 the
    // extra drag lasts 19 airborne steps. It also needs the car tilted less than 60 degrees (upDot
    // above 0.5).
    angDragTime = mathf::FMax(0.0f, angDragTime - GetEngine().TimeScale());
    body->angularDrag = angDragTime > 0 && car->upDot > 0.5f ? 10 : initialAngularDrag;
  }

  if (downforce > 0) ApplyDownforce();
  if (autoRollOver || steerRollOver) RollOver();

  // A pull back, not a hard cap: falling at 30 m/s past a limit of 25 gives 30 m/s² upward, and
  // the push ends once the speed is within the limit.
  const float vy = car->localVelocity.y;
  if (std::fabs(vy) > fallSpeedLimit && (vy < 0 || applyFallLimitUpwards))
    body->AddRelativeForce(Vector3(0, -vy, 0), sl::ForceMode::Acceleration);
}

void VehicleAssist::ApplySpinAssist() {
  const VehicleParent* car = vp.Get();
  sl::Rigidbody* body = rb.Get();
  const Vector3 v = car->localVelocity;
  const float wy = car->localAngularVel.y;
  const float steer = car->steerInput;

  float r = 0;
  if (autoSteerDrift) {
    const float s = steer == 0 ? 0.0f : mathf::Sign(steer);
    // Steering with the sign of the slide asks for the full angle, otherwise for a share of it.
    // With steer 0.5 and the default 70 degrees, v.x of 3 aims at -70 and v.x of -3 at -35.
    const float a = mathf::Sign(v.x) == s ? s : steer;
    targetDriftAngle = -a * maxDriftAngle;
    const Vector3 dir = Vector3(v.x, 0, v.z).Normalized();
    const float theta = targetDriftAngle * mathf::kDeg2Rad;
    const Vector3 d = Vector3(std::sin(theta), 0, std::cos(theta)).Normalized();
    const Vector3 diff = dir - d;
    // The further the direction of travel is from the wanted one, the faster the turn; the
    // yaw-rate term damps it as the two line up, so the car settles instead of swinging past.
    r = driftSpinSpeed * s * diff.Magnitude() * mathf::Sign(diff.z) -
        2 * wy * mathf::Clamp(Vector3::Dot(dir, d), 0.0f, 1.0f);
  } else {
    float k = 1;
    // Rolling backwards, the pedal in use decides which way the steering yaws the car: accelerator
    // 0.2 against brake 0.8 compares 0.2 with -0.8, and k becomes -1.
    if (v.z < 0) {
      if (car->accelAxisIsBrake) {
        k = mathf::Sign(car->accelInput);
      } else {
        const float accel = car->accelInput, brake = -car->brakeInput;
        k = mathf::Sign(std::fabs(accel) >= std::fabs(brake) ? accel : brake);
      }
    }
    r = steer * driftSpinSpeed * k;
  }

  // pow(x, 1) gives x back bit for bit for every x >= 0 (and a NaN for a NaN): the usual exponent
  // needs no call.
  const float slide = std::fabs(v.x);
  const float scale = driftSpinCurve.Evaluate(driftSpinExponent == 1 ? slide : std::pow(slide, driftSpinExponent));
  // Corrects the gap between wanted and present yaw rate: r 1.5, yaw rate 1, assist 2 and scale
  // 0.5 give 0.5 rad/s².
  body->AddRelativeTorque(Vector3(0, (r - wy) * driftSpinAssist * scale * groundedFactor, 0),
                          sl::ForceMode::Acceleration);

  if (straightenAssist && steer == 0) {
    // Sine of the slide angle. Below 0.1 the car is within about 6 degrees of straight, and above
    // 5 in squared speed (about 2.2 m/s) its direction is worth following; the torque turns the
    // nose onto the travel.
    const float c = Vector3::Dot(car->rightDir, body->Velocity().Normalized());
    if (std::fabs(c) < 0.1f && car->sqrVelMag > 5)
      body->AddRelativeTorque(Vector3(0, c * 100 * mathf::Sign(v.z) * driftSpinAssist, 0), sl::ForceMode::Acceleration);
  }
}

void VehicleAssist::ApplyDriftPush() {
  const VehicleParent* car = vp.Get();
  sl::Rigidbody* body = rb.Get();
  const sl::GameObject* n = car->norm.Get();
  if (!n) return;
  const Vector3 v = car->localVelocity;
  const float p = car->accelAxisIsBrake ? car->accelInput : car->accelInput - car->brakeInput;
  // 1 when the car moves along its nose and 0 when it slides fully sideways, so the push fades out
  // as the slide is straightened.
  const float travel = std::fabs(Vector3::Dot(car->forwardDir, body->Velocity().Normalized()));
  const float a = std::fabs(p * std::fabs(v.x) * driftPush * groundedFactor * (1 - travel));
  // This object's z is the ground normal and its y the car's nose, which leaves x pointing to the
  // car's left. A slide to the right is therefore pushed left, and the y part pushes along the
  // forward or backward motion.
  body->AddForce(n->transform.TransformDirection(Vector3(a * mathf::Sign(v.x), a * mathf::Sign(v.z), 0)),
                 sl::ForceMode::Acceleration);
}

void VehicleAssist::ApplyDownforce() {
  const VehicleParent* car = vp.Get();
  if (!(car->groundedWheels > 0 || applyDownforceInAir)) return;
  const float vz = car->localVelocity.z;
  const float f = downforceCurve.Evaluate(std::fabs(vz)) * downforce * (applyDownforceInAir ? 1.0f : groundedFactor);
  const float q = invertDownforceInReverse ? mathf::Sign(vz) : 1.0f;
  sl::Rigidbody* body = rb.Get();
  body->AddRelativeForce(Vector3(0, -f * q, 0), sl::ForceMode::Acceleration);
  // In reverse q is -1 and the force lifts, so a pitch of the same size goes with it.
  if (invertDownforceInReverse && vz < 0) body->AddRelativeTorque(Vector3(f, 0, 0), sl::ForceMode::Acceleration);
}

void VehicleAssist::RollOver() {
  const VehicleParent* car = vp.Get();
  // The default rollSpeedThreshold of 0 makes the speed test true at every speed, so a car is
  // never overturned until a threshold is set. An upDot of 0.8 is a tilt of about 37 degrees.
  if (car->groundedWheels != 0 || car->velMag >= rollSpeedThreshold || car->upDot >= 0.8f || rollCheckDistance <= 0) {
    rolledOver = false;
    return;
  }
  const sl::PhysicsWorld* world = sl::PhysicsWorld::Of(GetEngine());
  const sl::Rigidbody* body = rb.Get();
  const Vector3 from = tr->Position();
  const sl::LayerMask mask = GlobalControl::groundMaskStatic;
  sl::RaycastHit hit;
  // The car's own colliders are never the ground it lies on.
  const bool onSomething = world && (world->Raycast(from, car->upDir, hit, rollCheckDistance, mask, body) ||
                                     world->Raycast(from, car->rightDir, hit, rollCheckDistance, mask, body) ||
                                     world->Raycast(from, -car->rightDir, hit, rollCheckDistance, mask, body));
  if (!onSomething) {
    rolledOver = false;
    return;
  }
  // The flag is set even when neither option gives a torque below, so its readers see an
  // overturned car with no one steering.
  rolledOver = true;
  float m = 0;
  if (steerRollOver && car->steerInput != 0) {
    m = car->steerInput;
  } else if (autoRollOver) {
    // A positive rightDot means the right side points up; the negative z torque then brings it
    // down, the short way back to upright.
    m = mathf::Sign(car->rightDot);
  } else {
    return;
  }
  rb.Get()->AddRelativeTorque(Vector3(0, 0, -m * rollOverForce), sl::ForceMode::Acceleration);
}

}  // namespace game
