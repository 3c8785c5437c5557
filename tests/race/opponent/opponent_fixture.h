#pragma once
// Shared set-up for the opponent tests: a headless engine stepping one physics step per frame,
// and a "bare" opponent car whose motion state the test writes by hand.
//
// The bare car carries the real components the driver reads (VehicleParent, VehicleAssist,
// Rigidbody) but keeps VehicleParent and VehicleAssist switched off, so that nothing overwrites
// the speeds, grounded wheels and rolled-over flag a test sets. The driver's inputs land in the
// VehicleParent as usual.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"
#include "platform/physics/physics.h"
#include "race/opponent/follow_ai.h"
#include "race/opponent/vehicle_waypoint.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/vehicle_parent.h"

namespace game::testing {

struct BareCar {
  sl::GameObject* root = nullptr;
  sl::Rigidbody* rb = nullptr;
  VehicleParent* vp = nullptr;
  VehicleAssist* va = nullptr;
  FollowAI* ai = nullptr;

  /// Writes the motion state the driver reads: axes from the current pose, forward speed along
  /// them, the world speed and the grounded wheels.
  void SetMotion(float forwardSpeed, int groundedWheels = 4) const {
    vp->forwardDir = root->transform.Forward();
    vp->rightDir = root->transform.Right();
    vp->upDir = root->transform.Up();
    vp->localVelocity = sl::Vector3(0, 0, forwardSpeed);
    vp->velMag = forwardSpeed < 0 ? -forwardSpeed : forwardSpeed;
    vp->sqrVelMag = vp->velMag * vp->velMag;
    vp->groundedWheels = groundedWheels;
  }
};

class OpponentTest : public ::testing::Test {
 protected:
  // 0.02 s frames: exactly one physics step per frame, so frame counts are step counts.
  sl::HeadlessRuntime run{0.02f};
  sl::Engine& engine = run.GetEngine();

  sl::PhysicsWorld& AddPhysics(sl::Vector3 gravity = sl::Vector3(0, -9.81f, 0)) {
    auto& world = engine.AddSystem<sl::PhysicsWorld>(engine);
    world.SetGravity(gravity);
    return world;
  }

  /// An opponent car at `position` facing `rotation`, driven by a FollowAI that `setUp` may
  /// configure before the car wakes up.
  template <class SetUp>
  BareCar MakeCar(sl::Vector3 position, sl::Quaternion rotation, SetUp setUp) {
    BareCar car;
    {
      sl::Engine::BuildScope scope(engine);
      car.root = engine.CreateObject("Opponent");
      car.root->tag = "AI";
      car.root->transform.SetPositionAndRotation(position, rotation);
      car.rb = car.root->AddComponent<sl::Rigidbody>();
      car.rb->useGravity = false;
      car.vp = car.root->AddComponent<VehicleParent>();
      car.vp->SetEnabled(false);
      car.va = car.root->AddComponent<VehicleAssist>();
      car.va->SetEnabled(false);
      car.ai = car.root->AddComponent<FollowAI>();
      setUp(car);
    }
    car.SetMotion(0);
    return car;
  }
  BareCar MakeCar(sl::Vector3 position, sl::Quaternion rotation = sl::Quaternion::Identity()) {
    return MakeCar(position, rotation, [](BareCar&) {});
  }

  VehicleWaypoint* MakeWaypoint(const std::string& name, sl::Vector3 position, float radius, float speed,
                                VehicleWaypoint* next = nullptr) {
    sl::GameObject* o = engine.CreateObject(name);
    o->transform.SetPosition(position);
    auto* w = o->AddComponent<VehicleWaypoint>();
    w->radius = radius;
    w->speed = speed;
    w->nextPoint = next;
    return w;
  }

  sl::GameObject* MakeMarker(const std::string& name, sl::Vector3 position) {
    sl::GameObject* o = engine.CreateObject(name);
    o->transform.SetPosition(position);
    return o;
  }
};

}  // namespace game::testing
