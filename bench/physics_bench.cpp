// Physics costs.
//   RawStep/N        one world step with N boxes piled on a road (no game code)
//   CarStep/N        one step for N car-shaped bodies, each doing what a ray-cast vehicle does per
//                    step: 4 wheel rays past itself, 8 point velocities and 12 forces at points.
//                    Reported per car; the whole vehicle simulation targets under 9 µs per car.
//   FixedCost        one step of a world with the road and 200 static props but no bodies
//   WheelRay         one wheel ray against a road among 200 static props
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace {

using namespace sl;

constexpr float kDt = 0.02f;

void Road(Engine& e, int props) {
  GameObject* road = e.CreateObject("road");
  road->transform.SetPosition({0, -0.5f, 500});
  road->AddComponent<BoxCollider>()->size = {40, 1, 1000};
  for (int i = 0; i < props; ++i) {
    GameObject* p = e.CreateObject("prop");
    p->transform.SetPosition({i % 2 ? 25.0f : -25.0f, 1, 5.0f * static_cast<float>(i)});
    p->AddComponent<BoxCollider>()->size = {1, 2, 1};
  }
}

void RawStep(benchmark::State& state) {
  Engine e;
  auto& physics = e.AddSystem<PhysicsWorld>(e);
  Road(e, 0);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    GameObject* o = e.CreateObject("box");
    o->transform.SetPosition({static_cast<float>(i % 10) * 1.5f - 7, 0.5f + static_cast<float>(i / 100) * 1.1f,
                              static_cast<float>((i / 10) % 10) * 1.5f + 10});
    o->AddComponent<BoxCollider>();
    o->AddComponent<Rigidbody>();
  }
  for (int i = 0; i < 100; ++i) physics.PhysicsStep(kDt);  // settled: steady-state contacts
  for (auto _ : state) physics.PhysicsStep(kDt);
  state.counters["bodies"] = static_cast<double>(n);
}
BENCHMARK(RawStep)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// What the vehicle code asks of physics each step, without its own arithmetic.
class FakeVehicle : public Component {
 public:
  Rigidbody* rb = nullptr;
  PhysicsWorld* physics = nullptr;
  float sink = 0;
  float lastWay = 1;
  void FixedUpdate() override {
    const Vector3 v = rb->Velocity();
    const Vector3 w = rb->AngularVelocity();
    sink += v.x + w.y;
    const Vector3 down = -transform.Up();
    for (int i = 0; i < 4; ++i) {
      const Vector3 mount = transform.TransformPoint({i % 2 ? 0.8f : -0.8f, 0.3f, i < 2 ? 1.4f : -1.4f});
      RaycastHit hit;
      if (physics->Raycast(mount, down, hit, 0.8f, LayerMask::Everything().Without(8), rb)) {
        const Vector3 pv = rb->GetPointVelocity(hit.point);
        const Vector3 pv2 = rb->GetPointVelocity(hit.point + hit.normal * 0.1f);
        rb->AddForceAtPosition(hit.normal * (30000.0f * (0.8f - hit.distance)), hit.point, ForceMode::Force);
        rb->AddForceAtPosition(-pv * 5.0f, hit.point, ForceMode::Acceleration);
        rb->AddForceAtPosition(-pv2 * 0.1f, hit.point, ForceMode::Acceleration);
      }
    }
    // Drive up and down the road so long runs stay on it.
    const float way = transform.Position().z > 600 ? -1.0f : (transform.Position().z < 100 ? 1.0f : lastWay);
    lastWay = way;
    rb->AddForce(transform.Forward() * (2000.0f * way));
    rb->AddTorque({0, 0.01f, 0}, ForceMode::Acceleration);
    rb->drag = 0.01f;  // race code sets it every step
  }
};

void CarStep(benchmark::State& state) {
  Engine e;
  auto& physics = e.AddSystem<PhysicsWorld>(e);
  Road(e, 200);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    e.Instantiate([&](Engine& eng) {
      GameObject* root = eng.CreateObject("car");
      root->transform.SetPosition({static_cast<float>(i % 8) * 4 - 14, 0.4f, 100 + static_cast<float>(i / 8) * 8});
      for (int k = 0; k < 2; ++k) {
        GameObject* part = eng.CreateObject("part", root);
        part->transform.SetLocalPosition({0, 0.5f + 0.5f * static_cast<float>(k), -0.3f * static_cast<float>(k)});
        part->AddComponent<BoxCollider>()->size = {1.8f, 0.5f, k ? 2.0f : 4.4f};
      }
      auto* rb = root->AddComponent<Rigidbody>();
      rb->mass = 1200;
      rb->SetCenterOfMass({0, 0.3f, 0});
      auto* car = root->AddComponent<FakeVehicle>();
      car->rb = rb;
      car->physics = &physics;
      return root;
    });
  }
  for (int i = 0; i < 50; ++i) e.Frame(kDt);
  for (auto _ : state) e.Frame(kDt);  // one step per frame
  state.counters["us_per_car"] =
      benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  state.counters["cars"] = static_cast<double>(n);
}
BENCHMARK(CarStep)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

void WheelRay(benchmark::State& state) {
  Engine e;
  auto& physics = e.AddSystem<PhysicsWorld>(e);
  Road(e, 200);
  for (int i = 0; i < 100; ++i) physics.PhysicsStep(kDt);  // the broadphase settles its static tree
  float z = 0;
  for (auto _ : state) {
    RaycastHit hit;
    benchmark::DoNotOptimize(physics.Raycast({1, 0.5f, z}, Vector3::Down(), hit, 0.8f));
    z = z > 990 ? 0 : z + 0.37f;
  }
}
BENCHMARK(WheelRay);

void FixedCost(benchmark::State& state) {
  Engine e;
  auto& physics = e.AddSystem<PhysicsWorld>(e);
  Road(e, 200);
  for (int i = 0; i < 100; ++i) physics.PhysicsStep(kDt);
  for (auto _ : state) physics.PhysicsStep(kDt);
}
BENCHMARK(FixedCost)->Unit(benchmark::kMicrosecond);

}  // namespace
