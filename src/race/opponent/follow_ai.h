#pragma once
// Waypoint-following drivers: FollowAI (the opponent's) and CustomFollowAI (the player's car's,
// which follows and moves on the race session's shared route target).
//
// Each physics step the driver turns the position of its target (normally the next
// VehicleWaypoint of a route) into accelerator, brake, steering and hand-brake inputs on the car's
// VehicleParent, and nothing else: a disabled driver leaves the last inputs on the car. It also
// recovers a stuck car (reversing attempts, then putting it back on the route) and a car lying on
// its roof (set upright after `rollResetTime`).
//
// Both drivers share FollowDriver, which holds the algorithm; they differ only in where the target
// lives and when the car is looked up (FollowAI before its first frame, CustomFollowAI each time
// it is enabled). Units: metres, seconds, m/s; directions are world space.

#include "platform/core/component.h"
#include "platform/core/layers.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"
#include "platform/math/vector.h"

namespace sl {
class GameObject;
class Rigidbody;
class Transform;
}  // namespace sl

namespace game {

class VehicleAssist;
class VehicleParent;
class VehicleWaypoint;

class FollowDriver : public sl::Component {
 public:
  // ---- authored per car
  float followDistance = 0;  ///< m: a target that is not a waypoint counts as reached this close
  float speed = 1;           ///< accelerator amount driven with, 0..1
  sl::LayerMask viewBlockMask = sl::LayerMask::Nothing();  ///< layers that block the line of sight
  float stopTimeReverse = 1;                               ///< s nearly still before a reversing attempt
  float reverseAttemptTime = 1;                            ///< s: length of one reversing attempt
  int resetReverseCount = 1;  ///< attempts allowed before the car is put back on the route; < 0 = never
  float rollResetTime = 3;    ///< s on its roof before it is set upright; < 0 = never

  // ---- found at start / computed
  sl::Transform* tr = nullptr;  ///< the car root
  sl::Ref<sl::Rigidbody> rb;
  sl::Ref<VehicleParent> vp;
  sl::Ref<VehicleAssist> va;           ///< its `rolledOver` flag is watched; optional
  sl::Ref<sl::GameObject> targetPrev;  ///< target of the previous step; a change re-initialises
  sl::Ref<sl::Rigidbody> targetBody;   ///< rigid body on the target's root object, if any
  sl::Vector3 targetPoint;             ///< world point being steered at
  bool targetVisible = false;
  bool targetIsWaypoint = false;
  sl::Ref<VehicleWaypoint> targetWaypoint;
  bool close = false;       ///< a non-waypoint target is within followDistance
  float initialSpeed = 1;   ///< the authored speed, taken at start
  float prevSpeed = 0;      ///< speed before the last waypoint change
  float brakeTime = 0;      ///< s of braking left after reaching a slower waypoint
  sl::Vector3 dirToTarget;  ///< unit, car → targetPoint
  float lookDot = 0;        ///< dirToTarget · car forward
  float steerDot = 0;       ///< dirToTarget · car right
  float stoppedTime = 0;    ///< s spent nearly still
  float reverseTime = 0;    ///< s of reversing left
  int reverseAttempts = 0;
  float rolledOverTime = 0;  ///< s spent rolled over

  void FixedUpdate() override;

  /// Takes the car's components (from this object or the nearest above), the authored speed, and
  /// initialises the target.
  void FindCar();
  /// Reads the current target's rigid body and waypoint (and the waypoint's speed as prevSpeed).
  void InitializeTarget();

  /// The target being followed, or nullptr.
  virtual sl::GameObject* CurrentTarget() const = 0;

 protected:
  virtual void SetCurrentTarget(sl::GameObject* target) = 0;

 private:
  void Drive(sl::GameObject& target, float dt);
  void WatchRollOver(float dt);
  sl::Sequence ReverseReset();
  sl::Sequence ResetRotation();
};

/// The opponent's driver: follows its own `target`.
class FollowAI : public FollowDriver {
 public:
  // ---- authored per car
  sl::Ref<sl::GameObject> target;  ///< what to follow; moves along the route as waypoints are passed

  void Start() override { FindCar(); }
  sl::GameObject* CurrentTarget() const override { return target.Get(); }

 protected:
  void SetCurrentTarget(sl::GameObject* t) override { target = t; }
};

/// The player's car's driver: follows the race session's shared route target and moves it along
/// the route. Only one CustomFollowAI per scene may move a given route.
class CustomFollowAI : public FollowDriver {
 public:
  // ---- wired by the gameplay scene
  sl::Ref<sl::GameObject>* route = nullptr;  ///< the shared route target (GameManager::_target)

  void OnEnable() override { FindCar(); }
  sl::GameObject* CurrentTarget() const override { return route ? route->Get() : nullptr; }

 protected:
  void SetCurrentTarget(sl::GameObject* t) override {
    if (route) *route = t;
  }
};

}  // namespace game
