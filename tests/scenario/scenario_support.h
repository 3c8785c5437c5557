#pragma once
// Shared by the scenario tests: the shipped race content, read once, and whole races on the real
// gameplay scene, each run at most once per test program and shared by every test that reads it.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "progression/saved_progress.h"
#include "race_tool/race_tool.h"
#include "scenes/gameplay_scene.h"

namespace game::testing {

inline std::shared_ptr<const GameplayContent> ShippedContent() {
  static const auto content = [] {
    sl::debug::SetEchoToStderr(false);
    return std::make_shared<const GameplayContent>(GameplayContent::Load(SL_ASSET_DIR));
  }();
  return content;
}

/// A driver who touches nothing: the scene runs on its own.
class IdleHands : public RaceDriver {
 public:
  void Act(HeadlessRace&) override {}
};

/// A finished race and the coins its save holds afterwards.
struct RaceRecord {
  TimeSlip slip;
  int coins = 0;
};

/// A race with a built-in driver on a fresh save, run once per test program.
inline const RaceRecord& SharedRace(int level, int car, DriverKind driver) {
  static std::map<std::tuple<int, int, DriverKind>, RaceRecord> done;
  const auto key = std::make_tuple(level, car, driver);
  auto it = done.find(key);
  if (it == done.end()) {
    sl::MemoryStore store;
    HeadlessRace race(ShippedContent(), {.level = level, .car = car, .store = &store});
    auto d = MakeDriver(driver);
    RaceRecord record{race.Run(*d), 0};
    record.coins = SavedProgress(store).Coins();
    it = done.emplace(key, std::move(record)).first;
  }
  return it->second;
}

}  // namespace game::testing
