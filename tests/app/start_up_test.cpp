// How a run starts: the chosen car comes from the command line alone (car 0 without --car), never
// from the garage's saved "carSaved" string, and a --level start races with a car on the strip.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/play.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "race_ui/session_statics.h"
#include "scenes/scenes.h"

namespace game {
namespace {

TEST(StartUp, TheCarIsTheCommandLinesOrCarZeroWhateverTheSaveHolds) {
  sl::debug::SetEchoToStderr(false);
  const struct {
    const char* carSaved;
    std::optional<int> level;
    std::optional<int> car;
    int carIndex;
  } cases[] = {
      {"037", 3, std::nullopt, 0},  // read whole, "037" was car 37: a race with no car
      {"5", 3, std::nullopt, 0},   {"037", 3, 4, 4}, {"9", std::nullopt, std::nullopt, 0}, {"0", std::nullopt, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.carSaved) + (c.level ? " level " + std::to_string(*c.level) : " menu") +
                 (c.car ? " car " + std::to_string(*c.car) : ""));
    ResetRaceSessionStatics();
    GameManager::Car_Index = 7;  // what an earlier run in this process left
    sl::MemoryStore store;
    SavedProgress(store).SetCarSaved(c.carSaved);
    sl::HeadlessRuntime run;
    sl::Engine& engine = run.GetEngine();
    engine.SetStore(&store);
    RegisterScenes(engine, std::filesystem::path(SL_ASSET_DIR));
    PlayOptions options;
    options.headless = true;
    options.level = c.level;
    options.car = c.car;
    BeginRun(engine, options);
    run.RunFrames(10);
    EXPECT_EQ(GameManager::Car_Index, c.carIndex);
    if (c.level) {
      EXPECT_EQ(engine.ActiveSceneName(), kGameplayScene);
      ASSERT_NE(GameManager::GM, nullptr);
      EXPECT_NE(GameManager::GM->Current_Car.Get(), nullptr) << "the player's car is on the strip";
    }
    run.Quit();
  }
  ResetRaceSessionStatics();
}

}  // namespace
}  // namespace game
