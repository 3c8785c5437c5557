// Frame time of the gameplay scene while the car is racing (level 12, car 4, accelerator held).
//   BM_WindowedFrame: one whole frame in a 1024 × 576 window: events, the engine's frame with
//     the drawing, and the present. Target: median under 12 ms under Xvfb with Mesa's software
//     rasteriser. The present is the GLX buffer swap, which with the software rasteriser copies
//     the finished picture to the X server, so the drawing is complete when Run() returns.
//   BM_GameFrame: the same race headless, which is everything the game does per frame but the
//     drawing. Target: median under 1 ms.
// Each iteration is one frame; "median_ms" and "p90_ms" are over the timed frames, "racing" is
// the share of them between GO and the race's outcome, "kmh" the player's speed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/paths.h"
#include "app/play.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/windowed_runtime.h"
#include "platform/store/memory_store.h"
#include "race/game_manager.h"
#include "race_ui/session_statics.h"
#include "scenes/scenes.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 60;
constexpr int kLevel = 12;
constexpr int kCar = 4;
constexpr int kCountdownFrames = 270;  // 4.5 s: the main camera has taken over and GO has been given
constexpr int kTimedFrames = 300;

std::shared_ptr<const game::GameplayContent> Content() {
  static const auto content = [] {
    sl::debug::SetEchoToStderr(false);
    return std::make_shared<const game::GameplayContent>(
        game::GameplayContent::Load(game::ResolvePaths(std::nullopt).assets));
  }();
  return content;
}

void BeginRace(sl::Engine& engine, sl::MemoryStore& store) {
  engine.SetStore(&store);
  game::ResetRaceSessionStatics();
  game::RegisterScenes(engine, Content());
  game::BeginRace(engine, kLevel, kCar);
}

// Times `frame` once per iteration and reports the median and 90th percentile.
template <class Frame>
void TimeFrames(benchmark::State& state, Frame frame) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(state.max_iterations));
  int racing = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    frame();
    const std::chrono::duration<double> spent = Clock::now() - start;
    state.SetIterationTime(spent.count());
    ms.push_back(spent.count() * 1000);
    if (game::GameManager::Update_Meter && !game::GameManager::GameOver) ++racing;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["racing"] = static_cast<double>(racing) / static_cast<double>(ms.size());
  // The player's speed after the timed frames: the car really was moving.
  const game::GameManager* race = game::GameManager::GM.Get();
  const sl::GameObject* car = race ? race->Current_Car.Get() : nullptr;
  const sl::Rigidbody* body = car ? car->GetComponent<sl::Rigidbody>() : nullptr;
  state.counters["kmh"] = body ? body->Velocity().Magnitude() * 3.6 : 0.0;
}

void BM_WindowedFrame(benchmark::State& state) {
  sl::WindowOptions window;
  window.vsync = false;  // unpaced: we want the cost of a frame, not the display's refresh
  window.resizable = false;
  std::string error;
  auto run = sl::WindowedRuntime::Create(window, error);
  if (!run) {  // no X display: an offscreen context still measures the drawing
    window.allowOffscreen = true;
    std::string offscreenError;
    run = sl::WindowedRuntime::Create(window, offscreenError);
    if (!run) {
      state.SkipWithError(("no window: " + error + "; offscreen: " + offscreenError).c_str());
      return;
    }
  }
  sl::Engine& engine = run->GetEngine();
  sl::MemoryStore store;
  BeginRace(engine, store);
  sl::RunOptions one;
  one.fixedFrameSeconds = kFrameSeconds;
  one.frames = kCountdownFrames;
  run->Run(one);
  engine.GetInput().PressKey(sl::Key::W);
  one.frames = 1;

  TimeFrames(state, [&] { run->Run(one); });

  const sl::Renderer::FrameStats& stats = run->GetRenderer().LastFrame();
  state.counters["meshes"] = stats.meshes;
  state.counters["particles"] = stats.particles;
  state.counters["draw_calls"] = stats.drawCalls;
  state.SetLabel(run->GetWindow().VideoDriver() + " " + std::to_string(run->GetWindow().PixelWidth()) + "x" +
                 std::to_string(run->GetWindow().PixelHeight()) + ", " + run->GetWindow().ContextDescription());
  game::ResetRaceSessionStatics();
}
BENCHMARK(BM_WindowedFrame)->Iterations(kTimedFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GameFrame(benchmark::State& state) {
  sl::HeadlessRuntime run(kFrameSeconds);
  sl::MemoryStore store;
  BeginRace(run.GetEngine(), store);
  run.RunFrames(kCountdownFrames);
  run.GetEngine().GetInput().PressKey(sl::Key::W);

  TimeFrames(state, [&] { run.RunFrames(1); });

  game::ResetRaceSessionStatics();
}
BENCHMARK(BM_GameFrame)->Iterations(kTimedFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
