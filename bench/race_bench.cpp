// A whole race on the gameplay scene without a window: the scene load, the countdown, the race
// with the perfect driver at the interface, and the 12 s to the hand-over. "x_realtime" is game
// seconds simulated per wall-clock second; the target is at least 500.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/core/log.h"
#include "race_tool/race_tool.h"

namespace {

std::shared_ptr<const game::GameplayContent> Content() {
  static const auto content = [] {
    sl::debug::SetEchoToStderr(false);
    const char* assets = std::getenv("SHIFTLIGHT_ASSETS");  // as the program finds them
    return std::make_shared<const game::GameplayContent>(game::GameplayContent::Load(assets ? assets : SL_ASSET_DIR));
  }();
  return content;
}

void BM_WholeRace(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int car = static_cast<int>(state.range(1));
  double simulated = 0;
  for (auto _ : state) {
    game::HeadlessRace race(Content(), {.level = level, .car = car});
    auto driver = game::MakeDriver(game::DriverKind::perfect);
    const game::TimeSlip slip = race.Run(*driver);
    benchmark::DoNotOptimize(slip.player.time);
    if (!slip.handedOver) state.SkipWithError("the race never reached the hand-over");
    simulated += slip.simulatedSeconds;
  }
  state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["game_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}
// Level 1 in the starter car (the longest race), level 17, and level 30's jet in the best car.
BENCHMARK(BM_WholeRace)->Args({1, 0})->Args({17, 5})->Args({30, 9})->Unit(benchmark::kMillisecond);

}  // namespace
