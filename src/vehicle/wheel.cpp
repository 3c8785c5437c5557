/*
 * Turns a ground ray, the drive record and the suspension's state into friction pushes on the
 * car's body, once per physics step. FixedUpdate sets the order: contact, ground speed `rawRPM`,
 * driven speed `currentRPM`, wheel position, slip, friction; later stages read members that
 * earlier ones wrote, so the order matters. Results leave as accelerations on the rigid bodies and
 * as `feedbackRPM` on the drive record. Start has to run first, since it looks up the links and
 * sets the airborne contact. Update runs on the frame clock and turns the visible wheel by the
 * latest `currentRPM`.
 */
#include "vehicle/wheel.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "vehicle/drive_force.h"
#include "vehicle/global_control.h"
#include "vehicle/ground_surface.h"
#include "vehicle/suspension.h"
#include "vehicle/vehicle_parent.h"

namespace game {

using sl::Vector3;
namespace mathf = sl::mathf;

// Blends the response curve with plain `t` as the wheel nears `rpmBiasCurveLimit`. With the
// default infinite limit the blend weight is 0, so the curve alone decides: a torque of 0.5 gives
// 0.5.
float Wheel::EvaluateTorque(float t) const {
  return mathf::Lerp(rpmBiasCurve.Evaluate(t), t, rawRPM / (rpmBiasCurveLimit * mathf::Sign(actualTargetRPM)));
}

// Setting the time to 0 is what starts the leak: UpdateAirLeak does nothing while it is negative.
// The sound is optional, the leak is not.
void Wheel::Deflate() {
  airLeakTime = 0;
  if (sl::AudioSource* s = impactSnd.Get(); s && tireAirClip) {
    s->pitch = 1;
    s->PlayOneShot(tireAirClip);
  }
}

void Wheel::Start() {
  tr = &transform;
  // A suspension that is already set is kept; otherwise it is taken from the direct parent. The
  // car and body come from the root.
  if (!suspensionParent) {
    if (const sl::Transform* p = transform.Parent()) suspensionParent = p->gameObject.GetComponent<Suspension>();
  }
  vp = transform.Root().gameObject.GetComponent<VehicleParent>();
  rb = transform.Root().gameObject.GetComponent<sl::Rigidbody>();
  targetDrive = gameObject.GetComponent<DriveForce>();
  rim = transform.ChildCount() > 0 ? &transform.GetChild(0) : nullptr;
  tire = rim && rim->ChildCount() > 0 ? &rim->GetChild(0) : nullptr;

  // Airborne until the first ray finds ground: the no-hit contact, at the seated travel.
  const Suspension* sus = suspensionParent.Get();
  upDir = transform.Up();
  seatedCompression = mathf::Clamp(seatedCompression, 0.0f, 1.0f);
  contactPoint.distance = sus ? sus->suspensionDistance * seatedCompression : 0;
  // At the default of 1 `travelDist` is left alone, so only a car seated on its springs starts
  // part way along its travel.
  if (seatedCompression < 1) travelDist = seatedCompression;
  contactPoint.normal = upDir;
  forceApplicationPoint = transform.Position();

  if (generateHardCollider) {
    sl::GameObject* host = rim ? &rim->gameObject : &gameObject;
    sl::GameObject* c = GetEngine().CreateObject("Rim Collider", host);
    c->layer = GlobalControl::ignoreWheelCastLayer;
    auto* sphere = c->AddComponent<sl::SphereCollider>();
    // Half the smaller rim size keeps the sphere inside the rim: width 0.2 and radius 0.3 give
    // 0.1.
    sphere->radius = std::fmin(rimWidth, rimRadius) * 0.5f;
    sphere->material = GlobalControl::frictionlessMatStatic;
  }
  // Has to follow the collider's creation above, or the generated sphere would not count and its
  // spin could be skipped.
  rimCarriesCollider_ = rim && rim->gameObject.GetComponentInChildren<sl::Collider>(true);
}

// ---------------------------------------------------------------- each physics step

void Wheel::FixedUpdate() {
  // With one link missing the whole step is skipped and the members keep their last values.
  Suspension* sus = suspensionParent.Get();
  const VehicleParent* car = vp.Get();
  sl::Rigidbody* body = rb.Get();
  DriveForce* drive = targetDrive.Get();
  if (!sus || !car || !body || !drive) return;
  const StepParts p{*sus, *car, *body, *drive};
  const float dt = GetEngine().Time().fixedDeltaTime;

  upDir = transform.Up();
  actualRadius = popped ? rimRadius : mathf::Lerp(rimRadius, tireRadius, tirePressure);
  circumference = 2 * mathf::kPi * actualRadius;

  // Uses the force point left by the previous step, which Start seeds with the wheel's position.
  localVel = body->GetPointVelocity(forceApplicationPoint);

  actualEbrake = sus->ebrakeEnabled ? sus->ebrakeForce : 0;
  actualTargetRPM = sus->driveInverted ? -drive->rpm : drive->rpm;
  // A burnout hands the torque over to the accelerator: at burnout 1 the drivetrain's torque no
  // longer counts and the pedal position is the torque.
  actualTorque = sus->driveEnabled ? mathf::Lerp(drive->torque, std::fabs(car->accelInput), car->burnout) : 0;

  if (groundContact) GetWheelContact(p);

  // Updated after the contact stage, so on the landing step GetWheelContact still sees the full
  // time in the air for its impact sound.
  airTime = grounded ? 0 : airTime + dt;
  forceApplicationPoint = applyForceAtGroundContact ? contactPoint.point : transform.Position();

  if (connected) {
    GetRawRPM(p);
    ApplyDrive(p);
  } else {
    rawRPM = 0;
    currentRPM = 0;
  }

  // Compression and ground contact are followed at once; an airborne wheel extends gradually at
  // `extendSpeed`, so it does not jump to full droop.
  if (sus->compression < travelDist || grounded) {
    travelDist = sus->compression;
  } else {
    travelDist = mathf::Lerp(travelDist, sus->compression, sus->extendSpeed * dt);
  }
  PositionWheel(p);

  if (connected) {
    GetSlip();
    ApplyFriction(p);
    ApplyBurnoutSpin(p);
    UpdateAirLeak();
  }
}

void Wheel::GetWheelContact(const StepParts& p) {
  const Suspension* sus = &p.sus;
  const sl::PhysicsWorld* world = sl::PhysicsWorld::Of(GetEngine());
  const bool wasGrounded = grounded;

  // The ray starts at the fully compressed position and reaches to the tyre's lower edge at the
  // target travel. The small minimums keep its length above zero.
  sl::RaycastHit hit;
  const float length =
      mathf::FMax(sus->suspensionDistance * mathf::FMax(0.001f, sus->targetCompression) + actualRadius, 0.001f);
  // The ray skips this car's own body, so its colliders never count as ground.
  const bool found = connected && world &&
                     world->Raycast(sus->maxCompressPoint, sus->springDirection, hit, length,
                                    GlobalControl::wheelCastMaskStatic, &p.body);
  // A disconnected wheel takes this branch too. Replacing the whole contact drops the references
  // to the old ground along with its friction.
  if (!found) {
    grounded = false;
    contactPoint = WheelContact{};
    contactPoint.distance = sus->suspensionDistance;
    contactPoint.normal = upDir;
    contactVelocity = Vector3::Zero();
    return;
  }

  if (!wasGrounded) {
    if (sl::AudioSource* s = impactSnd.Get()) {
      sl::AudioClipRef clip = rimHitClip;
      if (!popped) {
        const int n = static_cast<int>(tireHitClips.size());
        clip = n > 0 ? tireHitClips[static_cast<std::size_t>(GetEngine().GetRandom().Range(0, n))] : nullptr;
      }
      if (clip) {
        // Longer flights land louder and higher: 0.5 s in the air gives pitch 0.9 and volume 0.25,
        // and from 1 s on both are at 1.
        s->pitch = mathf::Clamp(airTime * 0.2f + 0.8f, 0.8f, 1.0f);
        s->PlayOneShot(clip, mathf::Clamp(airTime * airTime, 0.0f, 1.0f));
      }
    }
  }

  const float dt = GetEngine().Time().fixedDeltaTime;
  grounded = true;
  contactPoint.grounded = true;
  // Measured from the tyre's edge: a hit at 0.5 m with a 0.35 m radius leaves 0.15 m of travel.
  contactPoint.distance = hit.distance - actualRadius;
  // The hit point is moved ahead by one step of body motion.
  contactPoint.point = hit.point + localVel * dt;
  contactPoint.normal = hit.normal;
  contactPoint.relativeVelocity = transform.InverseTransformDirection(localVel);
  // The same ground as last step keeps its reference (a new one costs a token copy).
  if (contactPoint.col.Get() != hit.collider) contactPoint.col = hit.collider;
  if (contactPoint.body.Get() != hit.rigidbody) contactPoint.body = hit.rigidbody;
  // On a moving body the slip must be relative to that body, so its velocity at the contact is
  // subtracted; static ground has none.
  if (hit.rigidbody) {
    contactVelocity = hit.rigidbody->GetPointVelocity(contactPoint.point);
    contactPoint.relativeVelocity -= transform.InverseTransformDirection(contactVelocity);
  } else {
    contactVelocity = Vector3::Zero();
  }

  contactPoint.surfaceType = 0;
  contactPoint.surfaceFriction = 0;
  if (const sl::Collider* col = hit.collider) {
    if (const auto* surface = col->gameObject.GetComponent<GroundSurfaceInstance>()) {
      contactPoint.surfaceFriction = surface->friction;
      contactPoint.surfaceType = surface->surfaceType;
    } else {
      // Ground without a surface component falls back to its physics material, doubled: a dynamic
      // friction of 0.5 counts as 1.
      contactPoint.surfaceFriction = col->material.dynamicFriction * 2;
    }
    // The leak-time test keeps a wheel that stays on the hazard from restarting its leak each
    // step.
    if (canPop && airLeakTime < 0 && !popped && col->gameObject.CompareTag("Pop Tire")) Deflate();
  }
}

// On the ground the wheel speed comes from the road: 10 m/s forward on a 0.5 m radius gives 50 ×
// 10 / 0.5 = 1000. In the air it drifts from its last value towards the target, at torque 0.2 by a
// fifth of the gap per step at normal time scale.
void Wheel::GetRawRPM(const StepParts& p) {
  const Suspension* sus = &p.sus;
  const VehicleParent* car = &p.car;
  if (grounded) {
    // A wheel authored without a size has no rolling speed to read (and no NaN to hand up).
    rawRPM = circumference > 0
                 ? -(contactPoint.relativeVelocity.x / circumference) * 100 * mathf::kPi * sus->flippedSideFactor
                 : 0.0f;
  } else {
    const float pull = actualTorque + sus->brakeForce * car->brakeInput + actualEbrake * car->ebrakeInput;
    rawRPM = mathf::Lerp(rawRPM, actualTargetRPM, pull * GetEngine().TimeScale());
  }
}

// Pulls the wheel from its ground speed towards the target, with the torque response applied
// twice. For ground speed 1000, target 2000, torque 0.5, no brakes and the default curve, `t` is
// 1500 and `currentRPM` 1250. Brakes pull `t` towards 0 and also strengthen the second blend, so a
// full brake locks the wheel.
void Wheel::ApplyDrive(const StepParts& p) {
  const Suspension* sus = &p.sus;
  const VehicleParent* car = &p.car;
  DriveForce* drive = &p.drive;

  float brake = 0;
  const float along = sus->skidSteerBrake ? car->localAngularVel.y : car->localVelocity.z;
  if (car->brakeIsReverse && along <= 0) {
    brake = sus->brakeForce * mathf::Clamp(car->accelInput, 0.0f, 1.0f);  // the accelerator brakes a reversing car
  } else {
    brake = sus->brakeForce * car->brakeInput;
  }
  if (actualTorque == 0) brake += axleFriction * 0.1f;
  // A burnout releases the brake on a driven wheel, otherwise the held pedal would stop it from
  // spinning.
  if (drive->rpm != 0) brake *= 1 - car->burnout;

  // A jammed wheel stands still while `rawRPM` keeps the road speed, so it slides. `feedbackRPM`
  // is left as it was.
  if (sus->jammed) {
    currentRPM = 0;
    return;
  }

  const float e = actualEbrake * car->ebrakeInput;
  // Without drive or brakes the raw torque is used and the curve is skipped, as its blend divides
  // by the target speed.
  const bool undriven = (mathf::Approximately(actualTorque, 0) && std::fabs(actualTargetRPM) < 0.01f) ||
                        mathf::Approximately(actualTargetRPM, 0);
  const bool use = !undriven || brake + e > 0;

  const float k1 = use ? EvaluateTorque(actualTorque) : actualTorque;
  float t = mathf::Lerp(rawRPM, actualTargetRPM, k1);
  t = mathf::Lerp(t, 0, mathf::FMax(brake, e));
  float k2 = brake + actualTorque + e;
  // Without brakes k2 is the torque itself (bit for bit), whose response k1 already holds: the
  // response reads nothing that changed since.
  if (use) k2 = mathf::SameBits(k2, actualTorque) ? k1 : EvaluateTorque(k2);
  currentRPM = mathf::Lerp(rawRPM, t, k2);
  drive->feedbackRPM = mathf::Lerp(currentRPM, rawRPM, feedbackRpmBias);
}

void Wheel::PositionWheel(const StepParts& parts) {
  const Suspension* sus = &parts.sus;
  // The more the wheel leans, the higher it is lifted: a sine of 0.1 on a 0.35 m radius gives 3.5
  // mm.
  const float tilt = mathf::FMax(std::fabs(sus->SideSine()), std::fabs(sus->CasterSine()));
  Vector3 p = sus->maxCompressPoint + sus->springDirection * (sus->suspensionDistance * travelDist) +
              sus->upDir * (tilt * tilt * actualRadius);
  // The wheel turns about a pivot `pivotOffset` inboard of its centre.
  if (sus->pivotOffset != 0) p += (transform.Forward() - sus->forwardDir) * sus->pivotOffset;
  transform.SetPosition(p);
}

void Wheel::GetSlip() {
  if (grounded) {
    // Negative when the wheel turns faster than the road: 1000 against 1250 gives −2.5 at stretch
    // 1. ApplyFriction turns that sign into a push towards the car's front.
    forwardSlip = (rawRPM - currentRPM) * 0.01f / forwardCurveStretch;
    sidewaysSlip = contactPoint.relativeVelocity.z * 0.1f / sidewaysCurveStretch;
  } else {
    forwardSlip = 0;
    sidewaysSlip = 0;
  }
}

void Wheel::ApplyFriction(const StepParts& p) {
  if (!grounded) return;
  const Suspension* sus = &p.sus;
  const VehicleParent* car = &p.car;
  const DriveForce* drive = &p.drive;
  sl::Rigidbody* body = &p.body;

  // The slip mode changes how strong a push is, not its direction, which keeps the sign of the
  // wheel's own slip. In the default sideways mode, slips of 0.5 sideways and 0.2 forward look up
  // the curve at 0.3.
  const bool dependent = slipDependence == SlipDependenceMode::dependent;
  const float fs =
      (dependent || slipDependence == SlipDependenceMode::forward) ? forwardSlip - sidewaysSlip : forwardSlip;
  const float ss =
      (dependent || slipDependence == SlipDependenceMode::sideways) ? sidewaysSlip - forwardSlip : sidewaysSlip;
  const bool burning = car->burnout > 0 && drive->rpm != 0 && actualEbrake * car->ebrakeInput == 0;
  // Lowers sideways grip so the car can swing round: burnout 0.5 with half accelerator leaves 0.25
  // of it. The hand brake cancels this.
  const float b = burning ? (1 - car->burnout) * (1 - std::fabs(car->accelInput)) : 1.0f;
  const float steep = mathf::Clamp(Vector3::Dot(contactPoint.normal, GlobalControl::worldUpDir), 0.0f, 1.0f);

  const Vector3 local(mathf::SignOrZero(forwardSlip) * forwardFrictionCurve.Evaluate(std::fabs(fs)) *
                          (popped ? forwardRimFriction : forwardFriction) * sus->flippedSideFactor,
                      0,
                      -mathf::SignOrZero(sidewaysSlip) * sidewaysFrictionCurve.Evaluate(std::fabs(ss)) *
                          (popped ? sidewaysRimFriction : sidewaysFriction) * normalFrictionCurve.Evaluate(steep) * b);
  // Runs from 0.5 for a hanging or standing wheel to 1 for a fully compressed one; the speed part
  // is complete at 0.1 m/s.
  const float load = 0.5f + 0.5f * (1 - sus->compression) *
                                mathf::Clamp(std::fabs(Vector3::Dot(localVel, sus->forwardDir)) * 10, 0.0f, 1.0f);
  const Vector3 accel = transform.Rotation() * local * (load * contactPoint.surfaceFriction);
  body->AddForceAtPosition(accel, forceApplicationPoint, sl::ForceMode::Acceleration);
  if (contactPoint.col.Get())
    if (sl::Rigidbody* ground = contactPoint.body.Get())
      ground->AddForceAtPosition(-accel, contactPoint.point, sl::ForceMode::Acceleration);
}

void Wheel::ApplyBurnoutSpin(const StepParts& p) {
  const VehicleParent* car = &p.car;
  const DriveForce* drive = &p.drive;
  const Suspension* sus = &p.sus;
  if (!(car->burnout > 0 && drive->rpm != 0 && actualEbrake * car->ebrakeInput == 0 && grounded)) return;
  // Torque above 0.1 adds nothing more: full steer, spin 5 and speed 1000 give 0.5 m/s² before the
  // burnout and surface factors.
  const float push = car->steerInput * car->burnoutSpin * currentRPM * std::fmin(0.1f, drive->torque) * 0.001f;
  const Vector3 accel = sus->forwardDir * (-sus->flippedSideFactor * push * car->burnout * (popped ? 0.5f : 1.0f) *
                                           contactPoint.surfaceFriction);
  p.body.AddForceAtPosition(accel, sus->transform.Position(), sl::ForceMode::Acceleration);
}

// A full tyre loses its pressure in two seconds, but the pop also needs distance on the ground. At
// wheel speed 2000 and 10 m/s the count grows by max(2, 1) = 2 per step, so it passes 1000 after
// about 500 steps. Popping ends the leak, and the next step uses the rim radius.
void Wheel::UpdateAirLeak() {
  if (airLeakTime < 0) return;
  const float dt = GetEngine().Time().fixedDeltaTime;
  tirePressure = mathf::Clamp(tirePressure - dt * 0.5f, 0.0f, 1.0f);
  if (grounded)
    airLeakTime += mathf::FMax(std::fabs(currentRPM) * 0.001f, localVel.Magnitude() * 0.1f) * GetEngine().TimeScale();
  if (airLeakTime > 1000 && tirePressure == 0) {
    popped = true;
    airLeakTime = -1;
    if (sl::AudioSource* s = impactSnd.Get(); s && tirePopClip) {
      s->pitch = 1;
      s->PlayOneShot(tirePopClip);
    }
  }
}

// ---------------------------------------------------------------- each frame

void Wheel::Update() { RotateWheel(); }

void Wheel::RotateWheel() {
  const Suspension* sus = suspensionParent.Get();
  if (!sus) return;
  const float f = sus->flippedSideFactor;
  // Gives the two sides different steering angles: with a factor of 0.1 and 20 degrees, a matching
  // side turns 22 and the other 18, before toe.
  const float a = mathf::Sign(sus->steerAngle) == f ? sus->ackermannFactor : -sus->ackermannFactor;
  const Vector3 angles(sus->camberAngle + sus->casterAngle * sus->steerAngle * f,
                       (1 + a) * sus->steerDegrees - sus->toeAngle * f, 0);
  // Bit for bit: -0 and 0 can turn differently. The z angle is always 0; the rotation is compared
  // as two words.
  using mathf::SameBits;
  using Words = std::array<std::uint64_t, 2>;
  // The current rotation is compared as well as the angles, so a turn made by other code is
  // noticed and overwritten.
  const Words now = std::bit_cast<Words>(transform.LocalRotation()), kept = std::bit_cast<Words>(steered_);
  const bool same = hasSteered_ && SameBits(angles.x, steerAngles_.x) && SameBits(angles.y, steerAngles_.y) &&
                    ((now[0] ^ kept[0]) | (now[1] ^ kept[1])) == 0;
  if (!same) {
    transform.SetLocalEulerAngles(angles);
    steerAngles_ = angles;
    steered_ = transform.LocalRotation();
    hasSteered_ = true;
  }
  // The spin is only ever seen, unless a collider rides on the rim: unwatched, it is skipped then.
  if (rim && (GetEngine().Watched() || rimCarriesCollider_))
    rim->Rotate(Vector3(0, 0, currentRPM * f * GetEngine().Time().deltaTime), sl::Space::Self);
}

}  // namespace game
