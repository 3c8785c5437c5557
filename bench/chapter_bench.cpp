// The gameplay scene in each chapter's look, as the player sees it, and the game's start-up.
//   BM_ChapterFrame/<level>: one whole frame in a 1024 × 576 window mid-race (levels 1, 11 and 21:
//     the first of each chapter, car 4, accelerator held from GO, timed from 1 s after GO): events,
//     the engine's frame with the drawing, and the present. Target: median under 12 ms under Xvfb
//     with Mesa's software rasteriser. The frames step a fixed 1/60 s of game time, so every build
//     times the same moments of the same race.
//   BM_StartToFirstFrame/<level>: the shiftlight program started with --level and --frames 1, from
//     the spawn until it has presented its first frame and exited (so an upper bound of start-up to
//     the first frame). Target: under 400 ms.
//   BM_PropRows/<kinds>: a plain scene of repeated props only (kinds × 150 boxes in rows along the
//     road ahead of the camera, nearly all in view), to show what drawing each kind in one call is worth.
// "median_ms" and "p90_ms" are over the timed frames (or starts); "racing" is the share of the
// frames between GO and the race's outcome, "kmh" the player's speed at the end, "meshes" and
// "draw_calls" those of the last frame.
//
// bench/chapter_compare.sh builds this same file against the game as it was before its new look
// and prints both runs' figures side by side; `./dev bench` runs it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/paths.h"
#include "app/play.h"
#include "platform/core/log.h"
#include "platform/core/presentation.h"
#include "platform/physics/physics.h"
#include "platform/render/windowed_runtime.h"
#include "platform/store/memory_store.h"
#include "race/game_manager.h"
#include "race_ui/session_statics.h"
#include "scenes/scenes.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrameSeconds = 1.0f / 60;
constexpr int kCar = 4;
constexpr int kCountdownFrames = 270;  // 4.5 s: the main camera has taken over and GO has been given
constexpr int kWarmUpFrames = 60;      // 1 s into the race: the car is under way
constexpr int kTimedFrames = 300;

std::shared_ptr<const game::GameplayContent> Content() {
  static const auto content = [] {
    sl::debug::SetEchoToStderr(false);
    return std::make_shared<const game::GameplayContent>(
        game::GameplayContent::Load(game::ResolvePaths(std::nullopt).assets));
  }();
  return content;
}

void SetMedianAndP90(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
}

/// An unpaced window (we want the cost of a frame, not the display's refresh); none, with the
/// benchmark marked skipped, when no display can be had.
std::unique_ptr<sl::WindowedRuntime> OpenWindow(benchmark::State& state) {
  sl::WindowOptions window;
  window.vsync = false;
  window.resizable = false;
  std::string error;
  auto run = sl::WindowedRuntime::Create(window, error);
  if (!run) state.SkipWithError(("no window: " + error).c_str());
  return run;
}

void BM_ChapterFrame(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  auto run = OpenWindow(state);
  if (!run) return;
  sl::Engine& engine = run->GetEngine();
  sl::MemoryStore store;
  engine.SetStore(&store);
  game::ResetRaceSessionStatics();
  game::RegisterScenes(engine, Content());
  game::BeginRace(engine, level, kCar);
  sl::RunOptions frames;
  frames.fixedFrameSeconds = kFrameSeconds;
  frames.frames = kCountdownFrames;
  run->Run(frames);
  engine.GetInput().PressKey(sl::Key::W);
  frames.frames = kWarmUpFrames;
  run->Run(frames);
  frames.frames = 1;

  std::vector<double> ms;
  ms.reserve(kTimedFrames);
  int racing = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    run->Run(frames);
    const std::chrono::duration<double> spent = Clock::now() - start;
    state.SetIterationTime(spent.count());
    ms.push_back(spent.count() * 1000);
    if (game::GameManager::Update_Meter && !game::GameManager::GameOver) ++racing;
  }
  SetMedianAndP90(state, ms);
  state.counters["racing"] = static_cast<double>(racing) / static_cast<double>(ms.size());
  const game::GameManager* race = game::GameManager::GM.Get();
  const sl::GameObject* car = race ? race->Current_Car.Get() : nullptr;
  const sl::Rigidbody* body = car ? car->GetComponent<sl::Rigidbody>() : nullptr;
  state.counters["kmh"] = body ? body->Velocity().Magnitude() * 3.6 : 0.0;
  const sl::Renderer::FrameStats& stats = run->GetRenderer().LastFrame();
  state.counters["meshes"] = stats.meshes;
  state.counters["draw_calls"] = stats.drawCalls;
  state.SetLabel(run->GetWindow().VideoDriver() + " " + std::to_string(run->GetWindow().PixelWidth()) + "x" +
                 std::to_string(run->GetWindow().PixelHeight()) + ", " + run->GetWindow().ContextDescription());
  game::ResetRaceSessionStatics();
}
BENCHMARK(BM_ChapterFrame)
    ->Arg(1)
    ->Arg(11)
    ->Arg(21)
    ->Iterations(kTimedFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Repeated props as the strip has them: `kinds` MeshInstances components of 150 boxes each, in
// rows beside a 600 m road, seen from the start line. Each frame is timed as in BM_ChapterFrame.
void BM_PropRows(benchmark::State& state) {
  const int kinds = static_cast<int>(state.range(0));
  auto run = OpenWindow(state);
  if (!run) return;
  sl::Engine& engine = run->GetEngine();
  sl::GameObject* eye = engine.CreateObject("Camera");
  eye->tag = "MainCamera";
  eye->transform.SetPosition({0, 1.5f, -5});
  eye->AddComponent<sl::Camera>();
  for (int k = 0; k < kinds; ++k) {
    auto* props = engine.CreateObject("Props")->AddComponent<sl::MeshInstances>();
    props->color = sl::Color{0.2f + 0.1f * static_cast<float>(k % 8), 0.5f, 0.6f, 1};
    const float side = k % 2 == 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 150; ++i)
      props->Add({side * (8.0f + static_cast<float>(k)), 0.5f, static_cast<float>(i) * 4.0f}, {0.6f, 1, 0.6f});
  }
  sl::RunOptions frames;
  frames.fixedFrameSeconds = kFrameSeconds;
  frames.frames = 30;
  run->Run(frames);
  frames.frames = 1;
  std::vector<double> ms;
  ms.reserve(kTimedFrames);
  for (auto _ : state) {
    const auto start = Clock::now();
    run->Run(frames);
    const std::chrono::duration<double> spent = Clock::now() - start;
    state.SetIterationTime(spent.count());
    ms.push_back(spent.count() * 1000);
  }
  SetMedianAndP90(state, ms);
  const sl::Renderer::FrameStats& stats = run->GetRenderer().LastFrame();
  state.counters["meshes"] = stats.meshes;
  state.counters["culled"] = stats.culledMeshes;
  state.counters["draw_calls"] = stats.drawCalls;
}
BENCHMARK(BM_PropRows)->Arg(8)->Iterations(kTimedFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef SL_SHIFTLIGHT_PROGRAM
/// Runs the program with `args` and its output thrown away; true when it exited with 0.
bool RunQuietly(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  const std::string level = std::to_string(state.range(0));
  char scratch[] = "/tmp/sl-start-bench-XXXXXX";
  if (!mkdtemp(scratch)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // a machine without a sound card still starts
  // The first start makes the save; the timed ones are a returning player's.
  RunQuietly({SL_SHIFTLIGHT_PROGRAM, "--level", level, "--frames", "1", "--data-dir", scratch});
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool ok = RunQuietly({SL_SHIFTLIGHT_PROGRAM, "--level", level, "--frames", "1", "--data-dir", scratch});
    const std::chrono::duration<double> spent = Clock::now() - start;
    if (!ok) {
      state.SkipWithError("the game did not start");
      break;
    }
    state.SetIterationTime(spent.count());
    ms.push_back(spent.count() * 1000);
  }
  std::filesystem::remove_all(scratch);
  SetMedianAndP90(state, ms);
}
BENCHMARK(BM_StartToFirstFrame)->Arg(1)->Arg(21)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
