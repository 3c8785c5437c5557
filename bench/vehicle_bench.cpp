// One physics step of the whole vehicle simulation (every car component, the physics world step
// and the frame hooks) with 2 and with 20 cars at full throttle on a flat road.
// Target: under 9 µs per car per step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/physics/physics.h"
#include "vehicle/cars/car_factory.h"
#include "vehicle/global_control.h"
#include "vehicle/vehicle_parent.h"

namespace {

std::filesystem::path CarsFile() {
#ifdef SL_ASSET_DIR
  return std::filesystem::path(SL_ASSET_DIR) / "cars.json";
#else
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "assets" / "cars.json";
#endif
}

void BM_VehicleStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<game::CarSpec> cars = game::LoadCars(CarsFile());

  sl::HeadlessRuntime run(0.02f);  // one frame = one physics step
  sl::Engine& engine = run.GetEngine();
  engine.AddSystem<sl::PhysicsWorld>(engine);
  sl::GameObject* road = engine.CreateObject("Road");
  road->tag = "Road";
  road->AddComponent<sl::BoxCollider>()->size = {200, 1, 1200};
  road->transform.SetPosition({0, -0.5f, 550});
  engine.CreateObject("Global Control")->AddComponent<game::GlobalControl>();

  std::vector<sl::Rigidbody*> bodies;
  for (int i = 0; i < count; ++i) {
    const game::CarSpec& spec = cars[static_cast<std::size_t>(i) % cars.size()];
    const sl::Vector3 at{static_cast<float>(i % 10) * 4.0f - 18, 0.02f, static_cast<float>(i / 10) * 8.0f};
    sl::GameObject* car = engine.Instantiate(game::CarTemplate(spec, i == 0 ? "Player" : "AI"), at, {});
    car->GetComponent<game::VehicleParent>()->SetAccel(1);
    bodies.push_back(car->GetComponent<sl::Rigidbody>());
  }
  run.RunFrames(50);

  int steps = 0;
  for (auto _ : state) {
    run.RunFrames(1);
    if (++steps % 500 == 0) {
      // Back to the start line, keeping speed, before anyone runs out of road.
      state.PauseTiming();
      for (sl::Rigidbody* rb : bodies) rb->SetPosition(rb->Position() - sl::Vector3(0, 0, rb->Position().z));
      state.ResumeTiming();
    }
  }
  state.counters["per_car_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VehicleStep)->Arg(2)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
