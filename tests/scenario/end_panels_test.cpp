// Leaving a race at its end panels, on the real gameplay scene with the shipped ads: whichever way
// the player leaves (Restart, Next, Menu, another scene, quitting) and whenever (as soon as the
// panel shows, which is before the race session hands the outcome over, or after the hand-over),
// the progress, the analytics events and the retry wait come out once and the same, and no ad of
// the race is left on screen after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "game_data/ad_settings.h"
#include "platform/ads/house_ads.h"
#include "platform/core/game_object.h"
#include "platform/store/memory_store.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "race_ui/retry_timer.h"
#include "race_ui/ui_controller.h"
#include "scenario/scenario_support.h"
#include "scenes/scenes.h"
#include "services/ads_manager.h"
#include "services/analytics.h"

namespace game {
namespace {

using testing::ShippedContent;
using Lines = std::vector<std::string>;

/// Both analytics clients: "name" and "LevelProgression/Step=Value" lines.
struct EventLog : sl::analytics::CustomEventClient, sl::analytics::ProgressionClient {
  Lines lines;
  void LogEvent(std::string_view name) override { lines.emplace_back(name); }
  void LogEvent(std::string_view name, std::string_view parameter, std::string_view value) override {
    lines.push_back(std::string(name) + "/" + std::string(parameter) + "=" + std::string(value));
  }
};

class Hands : public RaceDriver {
 public:
  void Act(HeadlessRace&) override {}
};

enum class Way { Restart, Next, Menu, SceneLoad, Quit };
enum class When {
  PanelShows,     ///< the first frame the end panel is up: before the hand-over
  AfterHandOver,  ///< the frame after it, while the end panel's ads still wait their half second
};

const char* Name(Way w) {
  switch (w) {
    case Way::Restart:
      return "Restart";
    case Way::Next:
      return "Next";
    case Way::Menu:
      return "Menu";
    case Way::SceneLoad:
      return "a scene load";
    case Way::Quit:
      return "quitting";
  }
  return "";
}

/// What a way out leaves behind.
struct Result {
  int unlocked = -1, position = -1, failures = -1;  ///< -1: key absent
  Lines events;
  bool waiting = false;   ///< LifeTimer's waiting flag
  bool heldBack = false;  ///< the scene still up holds its restart back
  bool newRace = false;   ///< a new race is on
  std::string scene;
  int banners = 0, rectangles = 0, interstitials = 0;  ///< house ads on screen at the end
  bool operator==(const Result&) const = default;
};

int OnScreen(const sl::Engine& e, const char* name) {
  int n = 0;
  for (const sl::GameObject* o : e.Objects())
    if (o->name == name && o->ActiveInHierarchy() && !o->IsDestroyPending()) ++n;
  return n;
}

int ReadOrAbsent(const sl::Store& store, std::string_view key) { return store.HasKey(key) ? store.GetInt(key) : -1; }

/// One race to its end panel with the shipped ads running, left by `way` at `when`.
Result RaceAndLeave(bool win, int failuresBefore, Way way, When when) {
  sl::MemoryStore store;
  EventLog events;
  store.SetInt(keys::FailureIndex, failuresBefore);
  store.SetInt(keys::IsShowRateUs, 0);  // a rated game: the rate-us panel would cover the end panel's buttons
  const int level = win ? 1 : 5;
  HeadlessRace race(
      ShippedContent(),
      {.level = level, .car = win ? 9 : 0, .store = &store, .customEvents = &events, .progressionEvents = &events});
  sl::Engine& e = race.GetEngine();
  const AdSettings ads = LoadAdSettings(std::filesystem::path(SL_ASSET_DIR) / "ads.json");
  sl::ads::InstallHouseAds(e, ads.houseAds);
  auto* manager = e.CreateObject("AdsManager")->AddComponent<AdsManager>();
  manager->Configure(ads);
  manager->Initialize(false);

  auto driver = MakeDriver(win ? DriverKind::perfect : DriverKind::sloppy);
  const auto panelUp = [&] {
    const UIController* ui = race.Interface();
    return ui && HeadlessRace::Shown(win ? ui->Level_Complete : ui->Level_Fail);
  };
  const auto handedOver = [&] {
    const GameManager* gm = race.Race();
    return gm && gm->handedOver != GameManager::Outcome::None;
  };
  for (int i = 0; i < 60 * 60 && !(when == When::PanelShows ? panelUp() : handedOver()); ++i) race.Frame(*driver);
  EXPECT_TRUE(panelUp()) << "the end panel never came up";
  EXPECT_EQ(handedOver(), when == When::AfterHandOver) << "the panel shows before the hand-over";
  EXPECT_EQ(race.Race()->pendingOutcome != GameManager::Outcome::None, when == When::PanelShows);
  const sl::Ref<GameManager> before = race.Race();

  Hands hands;
  const auto press = [&](sl::Key key) {
    e.GetInput().PressKey(key);
    race.Frame(hands);
    e.GetInput().ReleaseKey(key);
  };
  switch (way) {
    case Way::Restart:
      press(sl::Key::R);
      break;
    case Way::Next:
      press(sl::Key::N);
      break;
    case Way::Menu:
      press(sl::Key::M);
      break;
    case Way::SceneLoad:
      e.LoadScene(kMenuScene);
      break;
    case Way::Quit:
      e.NotifyApplicationQuit();
      break;
  }
  // Past the old scene's 12 s mark, and a few seconds into whatever comes next. A game that has
  // quit runs no more frames.
  if (way != Way::Quit)
    for (int i = 0; i < 60 * 8; ++i) race.Frame(hands);

  Result r;
  r.unlocked = ReadOrAbsent(store, keys::LevelsUnlocked);
  r.position = ReadOrAbsent(store, keys::PlayerPosition);
  r.failures = ReadOrAbsent(store, keys::FailureIndex);
  r.events = events.lines;
  r.waiting = LifeTimer::_b_isUserWaitingForLife;
  const UIController* ui = UIController::Loaded();
  r.heldBack = before.Get() && ui && ui->restartHeldBack;
  r.newRace = GameManager::GM.Get() && GameManager::GM.Get() != before.Get();
  r.scene = e.ActiveSceneName();
  if (way != Way::Quit) {  // after quitting nothing is on screen any more
    r.banners = OnScreen(e, "HouseBanner");
    r.rectangles = OnScreen(e, "HouseMediumRectangle");
    r.interstitials = OnScreen(e, "HouseInterstitial");
  }
  return r;
}

TEST(EndPanels, EveryWayOutHandsOverOnceAsAFullHandOverWould) {
  struct Case {
    bool win;
    int failuresBefore;
    Way way;
    // Expected after the way out (the same whether it came before or after the hand-over).
    int unlocked, failures;
    bool waiting, newRace;
    const char* scene;
    int interstitials;  ///< the return-to-garage one after Next, the menu opening's after Menu
  };
  const Case cases[] = {
      {true, 1, Way::Restart, 2, 0, false, true, "Gameplay", 0},
      {true, 1, Way::Next, 2, 0, false, false, "Menu", 1},
      {true, 1, Way::Menu, 2, 0, false, false, "Menu", 1},
      {true, 1, Way::SceneLoad, 2, 0, false, false, "Menu", 1},
      {true, 1, Way::Quit, 2, 0, false, false, "Gameplay", 0},
      // The loss panel has no Next.
      {false, 0, Way::Restart, -1, 1, false, true, "Gameplay", 0},
      {false, 0, Way::Menu, -1, 1, false, false, "Menu", 1},
      {false, 0, Way::SceneLoad, -1, 1, false, false, "Menu", 1},
      {false, 0, Way::Quit, -1, 1, false, false, "Gameplay", 0},
      // A second loss in a row serves the retry wait: its restart stays on the loss panel.
      {false, 1, Way::Restart, -1, 2, true, false, "Gameplay", 0},
      {false, 1, Way::Menu, -1, 2, true, false, "Menu", 1},
      {false, 1, Way::Quit, -1, 2, true, false, "Gameplay", 0},
  };
  for (const Case& c : cases) {
    const std::string row =
        std::string(c.win ? "win" : "loss") + " after " + std::to_string(c.failuresBefore) + " losses, " + Name(c.way);
    SCOPED_TRACE(row);
    const Result full = RaceAndLeave(c.win, c.failuresBefore, c.way, When::AfterHandOver);
    const Result early = RaceAndLeave(c.win, c.failuresBefore, c.way, When::PanelShows);
    EXPECT_EQ(early.events, full.events);
    EXPECT_TRUE(early == full) << "leaving as soon as the panel shows comes out as after the hand-over";

    EXPECT_EQ(full.unlocked, c.unlocked);
    EXPECT_EQ(full.position, c.unlocked);
    EXPECT_EQ(full.failures, c.failures);
    EXPECT_EQ(full.waiting, c.waiting);
    EXPECT_EQ(full.heldBack, c.waiting && c.scene == std::string("Gameplay"));
    EXPECT_EQ(full.newRace, c.newRace);
    EXPECT_EQ(full.scene, c.scene);
    for (const Result* r : {&full, &early}) {
      const std::string level = c.win ? "Level1" : "Level5";
      const long handOvers = std::count(r->events.begin(), r->events.end(),
                                        "LevelProgression/" + std::string(c.win ? "Completed=" : "Failed=") + level);
      EXPECT_EQ(handOvers, 1) << "handed over exactly once";
      const bool firstLossOrWin = c.win || c.failuresBefore == 0;
      const long panelEvents =
          std::count(r->events.begin(), r->events.end(), c.win ? "level:GameplayComplete" : "level:GameplayFail");
      EXPECT_EQ(panelEvents, firstLossOrWin ? 1 : 0);
      const long restarts = std::count(r->events.begin(), r->events.end(), "LevelProgression/Restart=" + level);
      EXPECT_EQ(restarts, c.newRace ? 1 : 0);
      EXPECT_EQ(r->banners, 0) << "no banner of the race after it";
      EXPECT_EQ(r->rectangles, 0) << "no big banner of the race after it";
      EXPECT_EQ(r->interstitials, c.interstitials);
    }
  }
}

}  // namespace
}  // namespace game
