// Store speed on a real file. Targets: a write (a committed transaction) under 200 us median,
// a read under 5 us. The write benchmarks time every call and report the median and tail as
// counters, since one slow WAL checkpoint would otherwise hide inside the mean.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/sqlite_store.h"

namespace {
namespace fs = std::filesystem;

// A store in a fresh temp folder, removed afterwards.
class BenchStore {
 public:
  BenchStore() {
    sl::debug::SetEchoToStderr(false);
    std::string pattern = (fs::temp_directory_path() / "shiftlight-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    store_ = sl::SqliteStore::Open(dir_ / "progress.db");
  }
  ~BenchStore() {
    store_.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  BenchStore(const BenchStore&) = delete;
  BenchStore& operator=(const BenchStore&) = delete;
  void Close() { store_.reset(); }
  sl::SqliteStore& operator*() { return *store_; }
  sl::SqliteStore* operator->() { return store_.get(); }

 private:
  fs::path dir_;
  std::unique_ptr<sl::SqliteStore> store_;
};

// A store with as many keys as a long-played save: every level's record and the flags.
void FillLikeASave(sl::SqliteStore& store) {
  for (int level = 0; level < 100; ++level) store.SetFloat(std::to_string(level) + " race_Time", 20.0f + level);
  for (int i = 0; i < 30; ++i) store.SetInt("flag" + std::to_string(i), i);
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
  state.counters["median_us"] = at(0.5);
  state.counters["p90_us"] = at(0.9);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = micros.back();
}

template <typename Write>
void TimeEachWrite(benchmark::State& state, Write write) {
  BenchStore store;
  if (!store->IsPersistent()) {
    state.SkipWithError("could not create a store file");
    return;
  }
  FillLikeASave(*store);
  std::vector<double> micros;
  int i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    write(*store, i++);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  ReportPercentiles(state, micros);
}

void BM_SetInt(benchmark::State& state) {
  TimeEachWrite(state, [](sl::SqliteStore& s, int i) { s.SetInt("CoinsGame", i); });
}
BENCHMARK(BM_SetInt)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_SetString(benchmark::State& state) {
  const std::string hash(64, 'a');
  TimeEachWrite(state, [&](sl::SqliteStore& s, int) { s.SetString("AssetBundleHash", hash); });
}
BENCHMARK(BM_SetString)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_GetIntHit(benchmark::State& state) {
  BenchStore store;
  FillLikeASave(*store);
  store->SetInt("CoinsGame", 1234);
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("CoinsGame"));
}
BENCHMARK(BM_GetIntHit)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GetFloatMiss(benchmark::State& state) {
  BenchStore store;
  FillLikeASave(*store);
  for (auto _ : state) benchmark::DoNotOptimize(store->GetFloat("500 race_Time", 30.0f));
}
BENCHMARK(BM_GetFloatMiss)->Repetitions(5)->ReportAggregatesOnly(true);

// Start-up cost: open, check and load a save of the size above.
void BM_Open(benchmark::State& state) {
  BenchStore store;
  FillLikeASave(*store);
  const fs::path file = store->Path();
  store.Close();  // the game opens the file with no other connection on it
  for (auto _ : state) benchmark::DoNotOptimize(sl::SqliteStore::Open(file));
}
BENCHMARK(BM_Open)->Unit(benchmark::kMicrosecond);

}  // namespace
