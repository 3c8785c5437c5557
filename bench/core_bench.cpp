// Frame-loop costs of the engine core.
//   FrameLoop/1000     one frame with 1,000 objects × 3 components whose hooks do nothing
//                      (target: under 30 µs a frame)
//   ResumeSequences    one frame in which 1,000 sequences wake from NextFrame and wait again
//                      (target: under 50 µs a frame)
//   ResumeTimedWaits   1,000 sequences waiting on scaled timers, most of them not yet due
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"

namespace {

class Empty : public sl::Component {
 public:
  void FixedUpdate() override {}
  void Update() override {}
  void LateUpdate() override {}
};

class Looper : public sl::Component {
 public:
  long long wakes = 0;
  sl::Sequence Loop() {
    for (;;) {
      ++wakes;
      co_await sl::NextFrame();
    }
  }
  sl::Sequence Timed(float period) {
    for (;;) {
      ++wakes;
      co_await sl::Wait(period);
    }
  }
};

void FrameLoop(benchmark::State& state) {
  sl::Engine engine;
  for (int i = 0; i < state.range(0); ++i) {
    sl::GameObject* o = engine.CreateObject("o");
    o->AddComponent<Empty>();
    o->AddComponent<Empty>();
    o->AddComponent<Empty>();
  }
  engine.Frame(1.0f / 60.0f);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(FrameLoop)->Arg(1000)->Unit(benchmark::kMicrosecond);

void ResumeSequences(benchmark::State& state) {
  sl::Engine engine;
  auto* host = engine.CreateObject("host")->AddComponent<Looper>();
  for (int i = 0; i < 1000; ++i) host->StartSequence("loop", host->Loop());
  engine.Frame(1.0f / 60.0f);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  benchmark::DoNotOptimize(host->wakes);
}
BENCHMARK(ResumeSequences)->Unit(benchmark::kMicrosecond);

void ResumeTimedWaits(benchmark::State& state) {
  sl::Engine engine;
  auto* host = engine.CreateObject("host")->AddComponent<Looper>();
  for (int i = 0; i < 1000; ++i) host->StartSequence("timed", host->Timed(0.1f + 0.001f * static_cast<float>(i)));
  engine.Frame(1.0f / 60.0f);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  benchmark::DoNotOptimize(host->wakes);
}
BENCHMARK(ResumeTimedWaits)->Unit(benchmark::kMicrosecond);

}  // namespace
