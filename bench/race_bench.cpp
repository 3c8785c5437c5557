// Whole races on the gameplay scene without a window. "x_realtime" is game seconds simulated per
// wall-clock second.
//
//   BM_WholeRace    the scene load, the countdown, the race with the perfect driver at the
//                   interface, and the 12 s to the hand-over, in one process that keeps the content.
//   BM_BalanceRace  races as `balance` runs them: one save, stopping once both cars are home.
//                   The target is at least 2,000 in steady state.
//   BM_RaceProcess  the whole `shiftlight race --json` process, start-up and content loading
//                   included. The target is at least 1,000.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "race_tool/race_tool.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<const game::GameplayContent> Content() {
  static const auto content = [] {
    sl::debug::SetEchoToStderr(false);
    const char* assets = std::getenv("SHIFTLIGHT_ASSETS");  // as the program finds them
    return std::make_shared<const game::GameplayContent>(game::GameplayContent::Load(assets ? assets : SL_ASSET_DIR));
  }();
  return content;
}

// Game seconds per wall-clock second (the library's rates divide by CPU time, which a child
// process does not add to).
void ReportRealtime(benchmark::State& state, double simulated, Clock::duration wall) {
  const double seconds = std::chrono::duration<double>(wall).count();
  state.counters["x_realtime"] = seconds > 0 ? simulated / seconds : 0;
  state.counters["game_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}

void BM_WholeRace(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int car = static_cast<int>(state.range(1));
  double simulated = 0;
  Clock::duration wall{};
  for (auto _ : state) {
    const auto start = Clock::now();
    game::HeadlessRace race(Content(), {.level = level, .car = car});
    auto driver = game::MakeDriver(game::DriverKind::perfect);
    const game::TimeSlip slip = race.Run(*driver);
    wall += Clock::now() - start;
    benchmark::DoNotOptimize(slip.player.time);
    if (!slip.handedOver) state.SkipWithError("the race never reached the hand-over");
    simulated += slip.simulatedSeconds;
  }
  ReportRealtime(state, simulated, wall);
}
// Level 1 in the starter car (the longest race), level 17, and level 30's jet in the best car.
BENCHMARK(BM_WholeRace)->Args({1, 0})->Args({17, 5})->Args({30, 9})->Unit(benchmark::kMillisecond);

void BM_BalanceRace(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int car = static_cast<int>(state.range(1));
  const auto kind = static_cast<game::DriverKind>(state.range(2));
  sl::MemoryStore store;
  double simulated = 0;
  Clock::duration wall{};
  for (auto _ : state) {
    const auto start = Clock::now();
    game::HeadlessRace race(Content(), {.level = level, .car = car, .store = &store, .stopAtOutcome = true});
    auto driver = game::MakeDriver(kind);
    const game::TimeSlip slip = race.Run(*driver);
    wall += Clock::now() - start;
    benchmark::DoNotOptimize(slip.player.time);
    if (!slip.decided) state.SkipWithError("the player never reached the line");
    simulated += slip.simulatedSeconds;
  }
  ReportRealtime(state, simulated, wall);
}
BENCHMARK(BM_BalanceRace)
    ->Args({1, 0, static_cast<int>(game::DriverKind::perfect)})
    ->Args({17, 5, static_cast<int>(game::DriverKind::sloppy)})
    ->Args({30, 9, static_cast<int>(game::DriverKind::perfect)})
    ->Unit(benchmark::kMillisecond);

#ifdef SL_SHIFTLIGHT_PROGRAM
/// Runs the program with `args`, returns its standard output (nullopt when it failed).
std::optional<std::string> RunProgram(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

void BM_RaceProcess(benchmark::State& state) {
  const std::string level = std::to_string(state.range(0));
  const std::string car = std::to_string(state.range(1));
  char scratch[] = "/tmp/sl-race-bench-XXXXXX";
  if (!mkdtemp(scratch)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  double simulated = 0;
  Clock::duration wall{};
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto out =
        RunProgram({SL_SHIFTLIGHT_PROGRAM, "race", "--level", level, "--car", car, "--json", "--data-dir", scratch});
    wall += Clock::now() - start;
    if (!out) {
      state.SkipWithError("the race process failed");
      break;
    }
    simulated += nlohmann::json::parse(*out).at("simulated_seconds").get<double>();
  }
  std::filesystem::remove_all(scratch);
  ReportRealtime(state, simulated, wall);
}
BENCHMARK(BM_RaceProcess)->Args({1, 0})->Args({17, 5})->Args({30, 9})->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
