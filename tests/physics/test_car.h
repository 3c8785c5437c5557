#pragma once
// A car-shaped body for physics tests: the root, tagged "Player", has the rigid body (1,200 kg);
// the colliders (a chassis and a cabin box) sit on child objects.

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace sl::testing {

struct TestCar {
  Rigidbody* body;
  BoxCollider* chassis;
  BoxCollider* cabin;
};

inline TestCar MakeTestCar(Engine& e, Vector3 position, bool gravity) {
  TestCar car{};
  e.Instantiate([&](Engine& eng) {
    GameObject* root = eng.CreateObject("car");
    root->tag = "Player";
    root->transform.SetPosition(position);
    GameObject* chassis = eng.CreateObject("chassis", root);
    chassis->transform.SetLocalPosition({0, 0.5f, 0});
    car.chassis = chassis->AddComponent<BoxCollider>();
    car.chassis->size = {2, 0.6f, 4.5f};
    GameObject* cabin = eng.CreateObject("cabin", root);
    cabin->transform.SetLocalPosition({0, 1.1f, -0.3f});
    car.cabin = cabin->AddComponent<BoxCollider>();
    car.cabin->size = {1.6f, 0.6f, 2};
    car.body = root->AddComponent<Rigidbody>();
    car.body->mass = 1200;
    car.body->useGravity = gravity;
    return root;
  });
  return car;
}

}  // namespace sl::testing
