#include "race/opponent/follow_ai.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/physics/physics.h"
#include "race/opponent/vehicle_waypoint.h"
#include "vehicle/global_control.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/vehicle_parent.h"

namespace game {

using sl::Vector3;
namespace mathf = sl::mathf;

// ---------------------------------------------------------------- start-up

void FollowDriver::FindCar() {
  vp = gameObject.GetComponentInParent<VehicleParent>();
  sl::GameObject& car = vp ? vp->gameObject : gameObject;
  tr = &car.transform;
  rb = car.GetComponent<sl::Rigidbody>();
  va = car.GetComponent<VehicleAssist>();
  initialSpeed = speed;
  InitializeTarget();
}

void FollowDriver::InitializeTarget() {
  sl::GameObject* target = CurrentTarget();
  if (!target) return;
  targetBody = target->transform.Root().gameObject.GetComponent<sl::Rigidbody>();
  targetWaypoint = target->GetComponent<VehicleWaypoint>();
  if (VehicleWaypoint* w = targetWaypoint.Get()) prevSpeed = w->speed;
}

// ---------------------------------------------------------------- each physics step

void FollowDriver::FixedUpdate() {
  const float dt = GetEngine().Time().deltaTime;
  if (sl::GameObject* target = CurrentTarget(); target && vp && tr) Drive(*target, dt);
  WatchRollOver(dt);
}

void FollowDriver::Drive(sl::GameObject& target, float dt) {
  VehicleParent& car = *vp;

  if (targetPrev.Get() != &target) InitializeTarget();
  targetPrev = &target;
  targetIsWaypoint = targetWaypoint.Get() != nullptr;

  const Vector3 carPos = tr->Position();
  const Vector3 targetPos = target.transform.Position();

  // An empty mask blocks nothing, so there is no need to ask the physics world.
  targetVisible = true;
  if (viewBlockMask.bits != 0) {
    if (const sl::PhysicsWorld* world = sl::PhysicsWorld::Of(GetEngine())) {
      sl::RaycastHit hit;
      targetVisible = !world->Linecast(carPos, targetPos, hit, viewBlockMask, rb.Get());
    }
  }

  if (!targetVisible && !targetIsWaypoint) {
    speed = initialSpeed;
  } else {
    targetPoint = targetPos;
    if (const sl::Rigidbody* body = targetBody.Get()) targetPoint += body->Velocity();

    if (targetIsWaypoint) {
      VehicleWaypoint& wp = *targetWaypoint;
      if ((carPos - targetPos).SqrMagnitude() <= wp.radius * wp.radius) {
        VehicleWaypoint* next = wp.nextPoint.Get();
        SetCurrentTarget(next ? &next->gameObject : nullptr);
        if (next) {
          prevSpeed = speed;
          speed = mathf::Clamp01(next->speed * initialSpeed);
          // A stop point (speed 0) after a moving one brakes until the route moves on; 0 / 0
          // (stopped before and after) is no slow-down at all, not a NaN.
          float ratio = 0;
          if (speed > 0)
            ratio = prevSpeed / speed;
          else if (prevSpeed > 0)
            ratio = mathf::kInfinity;
          brakeTime = ratio <= 1 ? 0 : ratio;
        }
      }
    } else {
      speed = initialSpeed;
    }
  }

  brakeTime = std::max(0.0f, brakeTime - dt);

  // Distances to "the target" use the object followed now (it may just have moved on).
  const sl::GameObject* now = CurrentTarget();
  const Vector3 nowPos = now ? now->transform.Position() : targetPoint;
  const float sqrDist = (carPos - nowPos).SqrMagnitude();
  close = sqrDist <= followDistance * followDistance && !targetIsWaypoint;

  dirToTarget = (targetPoint - carPos).Normalized();
  lookDot = Vector3::Dot(dirToTarget, car.forwardDir);
  steerDot = Vector3::Dot(dirToTarget, car.rightDir);

  const float forwardSpeed = car.localVelocity.z;
  const bool grounded = car.groundedWheels > 0;

  if (std::fabs(forwardSpeed) < 1 && !close && grounded)
    stoppedTime += dt;
  else
    stoppedTime = 0;

  if (reverseTime == 0 &&
      (stoppedTime > stopTimeReverse || (car.velMag < 1 && lookDot < 0) || (car.velMag <= 20 && lookDot < -0.8f))) {
    reverseTime = reverseAttemptTime;
    reverseAttempts++;
  }

  if (resetReverseCount >= 0 && reverseAttempts > resetReverseCount) StartSequence("ReverseReset", ReverseReset());

  reverseTime = std::max(0.0f, reverseTime - dt);

  const bool accelerate = !close && (lookDot > 0 || forwardSpeed < 5) && grounded && reverseTime == 0;
  car.SetAccel(accelerate ? speed : 0);

  float brake = 0;
  if (brakeTime > 0)
    brake = brakeTime * 0.2f;
  else if (reverseTime > 0 || (close && forwardSpeed > 0.1f))
    brake = 1;
  else if (lookDot > 0 && lookDot < 0.5f && forwardSpeed > 10)
    brake = 0.5f - lookDot;
  car.SetBrake(brake);

  float steer = 0;
  if (reverseTime > 0) {
    steer = close ? 0 : -mathf::Sign(steerDot);
  } else {
    // Squared steering near the target keeps the last metres gentle.
    const float exponent = sqrDist > 20 ? 1.0f : 2.0f;
    steer = mathf::Sign(steerDot) * std::fabs(std::pow(steerDot, exponent));
  }
  car.SetSteer(steer);

  const bool handbrake = (close && forwardSpeed <= 0.1f) || (lookDot <= 0 && car.velMag > 20);
  car.SetEbrake(handbrake ? 1 : 0);
}

void FollowDriver::WatchRollOver(float dt) {
  const VehicleAssist* assist = va.Get();
  if (assist && assist->rolledOver)
    rolledOverTime += dt;
  else
    rolledOverTime = 0;

  if (rollResetTime >= 0 && rolledOverTime > rollResetTime) StartSequence("ResetRotation", ResetRotation());
}

// ---------------------------------------------------------------- resets

namespace {

void PlaceCar(sl::Transform& car, sl::Rigidbody* body, Vector3 position, sl::Quaternion rotation) {
  if (body) {
    body->SetPosition(position);
    body->SetRotation(rotation);
    body->SetVelocity(Vector3::Zero());
    body->SetAngularVelocity(Vector3::Zero());
  } else {
    car.SetPositionAndRotation(position, rotation);
  }
}

}  // namespace

sl::Sequence FollowDriver::ReverseReset() {
  reverseAttempts = 0;
  reverseTime = 0;
  // Put back at rest, the car would otherwise count as stuck at once and back off the route.
  stoppedTime = 0;
  co_await sl::NextPhysicsStep();
  if (!tr) co_return;

  Vector3 facing = Vector3::Forward();
  if (const sl::GameObject* target = CurrentTarget())
    if (const VehicleWaypoint* wp = target->GetComponent<VehicleWaypoint>())
      if (const VehicleWaypoint* next = wp->nextPoint.Get()) {
        const Vector3 along = next->transform.Position() - targetPoint;
        // A next point on top of this one gives no direction; keep the track's own.
        if (along.SqrMagnitude() > mathf::kEpsilon) facing = along;
      }
  PlaceCar(*tr, rb.Get(), targetPoint, sl::Quaternion::LookRotation(facing, GlobalControl::worldUpDir));
}

sl::Sequence FollowDriver::ResetRotation() {
  co_await sl::NextPhysicsStep();
  if (!tr) co_return;
  const float heading = tr->EulerAngles().y;
  PlaceCar(*tr, rb.Get(), tr->Position() + Vector3::Up(), sl::Quaternion::Euler(0, heading, 0));
  // The assist may go on reporting the car rolled over for a while after it has been turned;
  // counting on from here would lift it another metre on every step.
  rolledOverTime = 0;
}

}  // namespace game
