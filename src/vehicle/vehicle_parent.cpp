/*
 * Keeps the car's shared state: the setters clamp the inputs, and each physics step turns them and
 * the body's motion into contacts, local velocity, axes, burnout and reversing for the suspension,
 * steering and assist to read. Some setters read other inputs, so the accelerator must be set
 * before the brake, and both before the handbrake. The collision handlers mark a crash only while
 * no wheel is down, and the physics step clears the mark once one is.
 */
#include "vehicle/vehicle_parent.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/physics/physics.h"
#include "vehicle/global_control.h"
#include "vehicle/motor.h"
#include "vehicle/suspension.h"
#include "vehicle/wheel.h"

namespace game {

using sl::Vector3;
namespace mathf = sl::mathf;

// ---------------------------------------------------------------- inputs

void VehicleParent::SetAccel(float f) { accelInput = mathf::Clamp(f, -1.0f, 1.0f); }

// With accelAxisIsBrake the argument is ignored and the brake is the negative half of the
// accelerator: -0.6 gives a brake of 0.6.
void VehicleParent::SetBrake(float f) {
  brakeInput = accelAxisIsBrake ? -mathf::Clamp(accelInput, -1.0f, 0.0f) : mathf::Clamp(f, -1.0f, 1.0f);
}

void VehicleParent::SetSteer(float f) { steerInput = mathf::Clamp(f, -1.0f, 1.0f); }

void VehicleParent::SetEbrake(float f) {
  // Once pulled, the handbrake holds itself at 1 below 1 m/s even when f falls back to 0. The
  // accelerator lets go of it, and so does the brake where that also means reverse.
  const bool parked = holdEbrakePark && (f > 0 || ebrakeInput > 0) && velMag < 1 && accelInput == 0 &&
                      (brakeInput == 0 || !brakeIsReverse);
  ebrakeInput = parked ? 1.0f : mathf::Clamp(f, 0.0f, 1.0f);
}

void VehicleParent::SetPitch(float f) { pitchInput = mathf::Clamp(f, -1.0f, 1.0f); }
void VehicleParent::SetYaw(float f) { yawInput = mathf::Clamp(f, -1.0f, 1.0f); }
void VehicleParent::SetRoll(float f) { rollInput = mathf::Clamp(f, -1.0f, 1.0f); }

// ---------------------------------------------------------------- start-up

void VehicleParent::Start() {
  tr = &transform;
  rb = gameObject.GetComponent<sl::Rigidbody>();

  // Made apart from the car's own tree so that it can turn to the ground normal freely; OnDestroy
  // has to remove it for the same reason.
  sl::GameObject* n = GetEngine().CreateObject(gameObject.name + "'s Normal Orientation");
  n->transform.SetPositionAndRotation(transform.Position(), transform.Rotation());
  norm = n;

  SetCenterOfMass();

  if (sl::ParticleSystem* s = sparks.Get()) s->transform.SetParent(nullptr, true);
}

void VehicleParent::SetCenterOfMass() {
  float s = 0;
  if (suspensionCenterOfMass) {
    bool first = true;
    for (const auto& ref : wheels) {
      const Wheel* w = ref.Get();
      const Suspension* sus = w ? w->suspensionParent.Get() : nullptr;
      if (!sus) continue;
      // Each wheel is averaged with the result so far, so later wheels weigh more: travels 0.2,
      // 0.4 and 0.4 give 0.3, then 0.35. Equal travels give that travel exactly.
      s = first ? sus->suspensionDistance : (s + sus->suspensionDistance) * 0.5f;
      first = false;
    }
  }
  if (sl::Rigidbody* body = rb.Get()) body->SetCenterOfMass(centerOfMassOffset + Vector3(0, -s, 0));
}

void VehicleParent::OnDestroy() {
  sl::Engine& e = GetEngine();
  if (sl::GameObject* n = norm.Get()) e.Destroy(n);
  // The sparks left the car's tree at start, so they don't go with it on their own.
  if (sl::ParticleSystem* s = sparks.Get()) e.Destroy(&s->gameObject);
}

// ---------------------------------------------------------------- each frame

void VehicleParent::Update() {
  // A press lives through one Update, which only marks it, and is cleared by the next, so a
  // physics step between the two still sees it. Clearing must come before marking, or the press
  // would be gone in the same frame.
  if (stopUpshift) {
    upshiftPressed = false;
    stopUpshift = false;
  }
  if (stopDownShift) {
    downshiftPressed = false;
    stopDownShift = false;
  }
  if (upshiftPressed) stopUpshift = true;
  if (downshiftPressed) stopDownShift = true;
  // Copied last, so the source car's presses replace whatever this car's own handling left.
  if (const VehicleParent* from = inputInherit.Get()) {
    upshiftPressed = from->upshiftPressed;
    downshiftPressed = from->downshiftPressed;
  }
}

// ---------------------------------------------------------------- each physics step

void VehicleParent::FixedUpdate() {
  sl::Rigidbody* body = rb.Get();
  if (!body) return;
  const float dt = GetEngine().Time().fixedDeltaTime;

  // Copied before anything is worked out, so that burnout and reversing below follow the inherited
  // inputs.
  if (const VehicleParent* from = inputInherit.Get()) {
    accelInput = from->accelInput;
    brakeInput = from->brakeInput;
    steerInput = from->steerInput;
    ebrakeInput = from->ebrakeInput;
    pitchInput = from->pitchInput;
    yawInput = from->yawInput;
    rollInput = from->rollInput;
  }

  // Grounded wheels and the averages of their contacts.
  groundedWheels = 0;
  wheelContactsVelocity = Vector3::Zero();
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    const Wheel* w = wheels[i].Get();
    if (!w || !w->grounded) continue;
    if (i == 0) {
      wheelContactsVelocity = w->contactVelocity;
      wheelNormalAverage = w->contactPoint.normal;
    } else {
      wheelContactsVelocity = (wheelContactsVelocity + w->contactVelocity) * 0.5f;
      wheelNormalAverage = (wheelNormalAverage + w->contactPoint.normal).Normalized();
    }
    ++groundedWheels;
  }
  // Only the collision handlers set this, and they ignore contacts while a wheel is down, so a
  // landing ends the crash.
  if (groundedWheels > 0) crashing = false;

  const sl::Quaternion rot = transform.Rotation();
  const sl::Quaternion inv = sl::Quaternion::Inverse(rot);
  const Vector3 velocity = body->Velocity();
  // Taken relative to the ground under the wheels: a car parked on a platform moving at 5 m/s
  // reads 0 here, while velMag stays the world speed.
  localVelocity = inv * (velocity - wheelContactsVelocity);
  localAngularVel = inv * body->AngularVelocity();
  velMag = velocity.Magnitude();
  sqrVelMag = velocity.SqrMagnitude();

  const Vector3 worldUp = GlobalControl::worldUpDir;
  forwardDir = rot * Vector3::Forward();
  rightDir = rot * Vector3::Right();
  upDir = rot * Vector3::Up();
  forwardDot = Vector3::Dot(forwardDir, worldUp);
  rightDot = Vector3::Dot(rightDir, worldUp);
  upDot = Vector3::Dot(upDir, worldUp);

  if (sl::GameObject* n = norm.Get()) {
    // In the air the last contact normal is out of date, so the car's own up axis stands in for
    // it.
    const Vector3 along = groundedWheels > 0 ? wheelNormalAverage : upDir;
    n->transform.SetPositionAndRotation(transform.Position(), sl::Quaternion::LookRotation(along, forwardDir));
  }

  // Burnout: accelerator and brake both held hard while on the ground.
  const float burnoutRate = dt * (1 - burnoutSmoothness) * 10;
  if (groundedWheels >= 1 && !hover && !accelAxisIsBrake && burnoutThreshold >= 0 && accelInput > burnoutThreshold &&
      brakeInput > burnoutThreshold) {
    // Full at a standstill, half at 2.5 m/s and gone from 5 m/s on, scaled by the accelerator.
    const float target = (5 - std::fmin(5.0f, std::fabs(localVelocity.z))) / 5 * std::fabs(accelInput);
    burnout = mathf::Lerp(burnout, target, burnoutRate);
  } else if (burnout > 0.01f) {
    burnout = mathf::Lerp(burnout, 0, burnoutRate);
  } else {
    // Easing alone would only creep towards 0, and entering reverse below asks for exactly 0.
    burnout = 0;
  }
  if (const Motor* m = engine.Get()) burnout *= m->health;

  // Reverse starts with the brake held below 1 m/s forward, and is kept while the car rolls
  // backwards even after the brake is released, so it does not flicker around standstill.
  if (brakeIsReverse && brakeInput > 0 && localVelocity.z < 1 && burnout == 0) {
    reversing = true;
  } else if (!(localVelocity.z < 0 && burnout <= 0)) {
    reversing = false;
  }
}

// ---------------------------------------------------------------- collisions

bool VehicleParent::IsCrashContact(const sl::Collider* own) const {
  // A contact without a known own collider counts as a crash contact.
  if (!own) return true;
  return !own->gameObject.CompareTag("Underside") && own->gameObject.layer != GlobalControl::ignoreWheelCastLayer;
}

namespace {
// True when the other side of the contact is the towed object or anything below it; with nothing
// in tow it is false.
bool IsTowContact(const sl::Collision& c, const sl::GameObject* tow) {
  return tow && c.transform && c.transform->IsChildOf(tow->transform);
}
}  // namespace

void VehicleParent::OnCollisionEnter(const sl::Collision& collision) {
  if (groundedWheels > 0) return;
  const Vector3 rel = collision.relativeVelocity;
  const Vector3 relDir = rel.Normalized();
  // Compared as squares: a limit of 20 is about 4.5 m/s. The 0.2 in the direction test leaves out
  // impacts that graze the surface at less than about 12 degrees.
  const float relSqr = rel.SqrMagnitude();
  for (const sl::ContactPoint& contact : collision.contacts) {
    if (!IsCrashContact(contact.thisCollider)) continue;
    // The contact normal points from the other collider towards this car and the relative
    // velocity is ours minus theirs, so an impact closes along the reversed normal.
    if (Vector3::Dot(-contact.normal, relDir) <= 0.2f || relSqr <= 20) continue;
    if (IsTowContact(collision, newTow.Get())) continue;

    crashing = canCrash;
    sl::AudioSource* snd = crashSnd.Get();
    if (snd && !crashClips.empty() && playCrashSounds) {
      // The volume grows with the impact speed: 6 m/s plays at 0.6, and 10 m/s or more at full
      // volume.
      const int pick = GetEngine().GetRandom().Range(0, static_cast<int>(crashClips.size()));
      snd->PlayOneShot(crashClips[static_cast<std::size_t>(pick)], mathf::Clamp(rel.Magnitude() * 0.1f, 0.0f, 1.0f));
    }
    if (sl::ParticleSystem* s = sparks.Get(); s && playCrashSparks) {
      s->transform.SetPositionAndRotation(contact.point, sl::Quaternion::LookRotation(rel, contact.normal));
      s->Play();
    }
  }
}

void VehicleParent::OnCollisionStay(const sl::Collision& collision) {
  if (groundedWheels > 0) return;
  // The quiet counterpart of the impact above: a car resting or sliding on its body at under about
  // 2.2 m/s counts as crashed, without sound or sparks.
  if (collision.relativeVelocity.SqrMagnitude() >= 5 || IsTowContact(collision, newTow.Get())) return;
  for (const sl::ContactPoint& contact : collision.contacts)
    if (IsCrashContact(contact.thisCollider)) crashing = canCrash;
}

}  // namespace game
