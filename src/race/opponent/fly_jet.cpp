/*
 * Flies the jet in two phases that hand over in ReachedToItsHeight. OnEnable stores the take-off
 * velocity and the climb targets and raises the flags by which Update moves the transform
 * directly. Levelling, called by timer or by Update, swaps those flags for the easing one, gives
 * the stored velocity back to the body and starts the endless speed-up sequence.
 */
#include "race/opponent/fly_jet.h"

#include <cstdio>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "race/opponent/ai_controller.h"
#include "race/opponent/follow_ai.h"
#include "vehicle/gas_motor.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/steering_control.h"
#include "vehicle/suspension.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/vehicle_parent.h"

namespace game {

using sl::Quaternion;
using sl::Vector3;

namespace {

// snprintf cuts the text at the buffer's end, so huge coordinates shorten the log line rather than
// overrun it.
std::string VectorText(Vector3 v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return text;
}

// Unset references are skipped, so a jet may lack some of these parts.
template <class T>
void SwitchOff(const sl::Ref<T>& component) {
  if (T* c = component.Get()) c->SetEnabled(false);
}

}  // namespace

// ---------------------------------------------------------------- take-off

void FlyJet::SwitchOffGroundVehicle() {
  SwitchOff(_vehicleParent);
  SwitchOff(_vehicleAssist);
  SwitchOff(_FlipControl);
  SwitchOff(_followAI);
  SwitchOff(_aicontroller);
  SwitchOff(_gasmotor);
  SwitchOff(_steeringControl);
  SwitchOff(_gearboxtransmisstion);
  SwitchOff(_suspension_1);
  SwitchOff(_suspension_2);
  SwitchOff(_suspension_3);
  SwitchOff(_suspension_4);
  for (const auto& ref : _objectsToBeOff)
    if (sl::GameObject* o = ref.Get()) o->SetActive(false);
}

void FlyJet::OnEnable() {
  if (!_rb) _rb = gameObject.GetComponent<sl::Rigidbody>();
  // A second take-off starts its flight afresh rather than stacking a second speed-up loop.
  StopSequence("IncreasePlaneSpeed");
  // Calls left from an earlier flight would level the new climb too soon or cut its easing short.
  CancelInvoke("ReachedToItsHeight");
  CancelInvoke("FalsePlaneNeutralization");
  // Must be cleared for each take-off, or ReachedToItsHeight would return at once and the climb
  // would never end.
  levelled_ = false;
  _b_neutralizeAngleAgain = false;

  SwitchOffGroundVehicle();
  sl::Rigidbody* body = _rb.Get();
  if (body) body->useGravity = false;

  _b_rotateMeToFlyAngle = true;
  _b_liftMeToFly = true;
  Invoke("ReachedToItsHeight", 0.5f, [this] { ReachedToItsHeight(); });

  // Read before the climb starts moving the transform, since levelling restores this value.
  _velocity = body ? body->Velocity() : Vector3::Zero();
  sl::debug::Log("jet velocity at take-off : " + VectorText(_velocity));

  targetPosInAir = transform.LocalPosition() + Vector3(0, kClimbHeight, 0);
  sl::debug::Log("start target pos in air : " + VectorText(targetPosInAir));

  const Vector3 euler = transform.LocalEulerAngles();
  // Nose-up is a negative turn about x: a jet pitched at 5 degrees aims for -15.
  _targetRotation = Quaternion::Euler(euler.x - kClimbPitch, euler.y, euler.z);
}

// ---------------------------------------------------------------- each frame

void FlyJet::Update() {
  const float dt = GetEngine().Time().deltaTime;
  if (_b_rotateMeToFlyAngle)
    transform.SetLocalRotation(Quaternion::Slerp(transform.LocalRotation(), _targetRotation, FlyAnglespeed * 2 * dt));
  if (_b_liftMeToFly) {
    // Each frame covers a share of the remaining gap: with FlyUpliftSpeed 2 and a 0.02 s frame, 4%
    // of 8.8 m, about 0.35 m, and less each time after. The 0.5 s call therefore often ends the
    // climb first.
    transform.SetLocalPosition(Vector3::Lerp(transform.LocalPosition(), targetPosInAir, FlyUpliftSpeed * dt));
    // Levelling here raises the easing flag, so the block below already runs in this same frame.
    if (transform.LocalPosition().y >= targetPosInAir.y) ReachedToItsHeight();
  }
  if (_b_neutralizeAngleAgain)
    transform.SetLocalRotation(
        Quaternion::Slerp(transform.LocalRotation(), Quaternion::Identity(), FlyUpliftSpeed * dt));
}

// ---------------------------------------------------------------- levelling and cruising

void FlyJet::ReachedToItsHeight() {
  // The climb can reach its height before the scheduled call; acting twice would restore the
  // take-off speed a second time and run two speed-up loops.
  if (levelled_) return;
  levelled_ = true;
  CancelInvoke("ReachedToItsHeight");

  _b_rotateMeToFlyAngle = false;
  _b_liftMeToFly = false;
  sl::Rigidbody* body = _rb.Get();
  if (body) body->constraints = sl::FreezePositionY | sl::FreezeRotation;
  sl::debug::Log("Reached to its height");

  _b_neutralizeAngleAgain = true;
  Invoke("FalsePlaneNeutralization", 2, [this] { FalsePlaneNeutralization(); });

  if (body) body->SetVelocity(_velocity);
  StartSequence("IncreasePlaneSpeed", IncreasePlaneSpeed());
  for (const auto& ref : _objectsToBeOn)
    if (sl::GameObject* o = ref.Get()) o->SetActive(true);
}

sl::Sequence FlyJet::IncreasePlaneSpeed() {
  // Game time: a paused race must not let the jet run away while the player cannot.
  for (;;) {
    // With the default values this adds 0.31 m/s every 0.1 s, about 3.1 m/s each second. The wait
    // comes first, so the restored take-off velocity holds for one interval.
    co_await sl::Wait(_f_timeToincreasePlaneSpeed / 10);
    if (sl::Rigidbody* body = _rb.Get()) body->SetVelocity(body->Velocity() + Vector3(0, 0, planeHorizontalSpeed / 10));
  }
}

}  // namespace game
