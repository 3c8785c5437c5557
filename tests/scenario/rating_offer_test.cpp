// The end of a race offers a rating: whole races on the real gameplay scene over one save, where
// the rate-us panel shows above the end panel on every fourth race end (one level unlocked) and on
// every one once two levels are unlocked.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/game_object.h"
#include "platform/store/memory_store.h"
#include "progression/saved_progress.h"
#include "race_tool/race_tool.h"
#include "scenario/scenario_support.h"
#include "services/consent_and_rating.h"

namespace game {
namespace {

/// Whether the rate-us panel showed at the end of one whole race.
bool PanelAfterRace(sl::MemoryStore& store, int level, int car, DriverKind driver) {
  HeadlessRace race(testing::ShippedContent(), {.level = level, .car = car, .store = &store});
  auto d = MakeDriver(driver);
  race.Run(*d);
  const sl::GameObject* root = race.GetEngine().FindIncludingInactive("RPU_Root");
  EXPECT_NE(root, nullptr);
  const bool shown = root && root->ActiveInHierarchy();
  SC_Manager::SC_Instance = nullptr;
  return shown;
}

TEST(RatingOffer, TheEndOfARaceOffersTheRateUsPanel) {
  const struct {
    const char* name;
    int levelsUnlocked;
    int level, car;
    DriverKind driver;
    bool wins;
    const char* pattern;  // one character per race: 'O' the panel showed, '.' the offer only counted
  } cases[] = {
      // Level 10 with one level unlocked: a win unlocks nothing, so every fourth end opens it.
      {"wins, one level unlocked", 1, 10, 9, DriverKind::perfect, true, "...O."},
      {"losses, one level unlocked", 1, 30, 0, DriverKind::sloppy, false, "...O"},
      {"two levels unlocked", 2, 10, 9, DriverKind::perfect, true, "OO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sl::MemoryStore store;
    store.SetInt(keys::LevelsUnlocked, c.levelsUnlocked);
    std::string pattern;
    for (std::size_t i = 0; i < std::string(c.pattern).size(); ++i) {
      store.SetInt(keys::FailureIndex, 0);  // no retry wait between the losses
      pattern += PanelAfterRace(store, c.level, c.car, c.driver) ? 'O' : '.';
      EXPECT_EQ(store.GetInt(keys::FailureIndex), c.wins ? 0 : 1) << "the race ended as planned";
    }
    EXPECT_EQ(pattern, c.pattern);
  }
}

}  // namespace
}  // namespace game
