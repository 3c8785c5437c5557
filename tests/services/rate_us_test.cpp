// The rate-us manager: when an offer opens the panel (the two-levels rule, every fourth offer
// otherwise), never again once the player rated, also in a later run; closing in real time with
// the buttons locked; and where Rate leads with and without a menu controller.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game_data/settings.h"
#include "menu/main_menu_controller.h"
#include "platform/analytics/analytics_clients.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "platform/ui/ui.h"
#include "progression/saved_progress.h"
#include "services/analytics.h"
#include "services/consent_and_rating.h"

namespace game {
namespace {

// Keeps just the event names, in order. The parameter and value of a progression event are dropped
// because these tests compare names.
struct EventRecorder : sl::analytics::CustomEventClient, sl::analytics::ProgressionClient {
  std::vector<std::string> events;
  void LogEvent(std::string_view name) override { events.emplace_back(name); }
  void LogEvent(std::string_view name, std::string_view, std::string_view) override { events.emplace_back(name); }
};

// The engine takes ownership of the opener, so the addresses are written to a list owned by the
// test's world, where they can be read without reaching into the engine.
struct RecordingOpener : sl::AddressOpener {
  explicit RecordingOpener(std::vector<std::string>& out) : opened(out) {}
  void Open(const std::string& address) override { opened.push_back(address); }
  std::vector<std::string>& opened;
};

// These statics live as long as the process, not the engine. Without a reset, a manager, menu
// pointer or "already rated" flag from one world would leak into the next.
void ResetStatics() {
  SC_Manager::SC_Instance = nullptr;
  SC_Manager::ShowRateUs = true;
  MainMenuController::MMC = nullptr;
}

// One run of the application over `store`, with the rate-us manager built.
struct RateWorld {
  static constexpr double kFrame = 1.0 / 60;

  explicit RateWorld(sl::MemoryStore& s) : store(s) {
    sl::debug::SetEchoToStderr(false);
    // Must come before the panel is built, since a manager left registered by an earlier world
    // would make the new one look like a duplicate.
    ResetStatics();
    engine.SetStore(&store);
    engine.AddSystem<sl::UIEventSystem>(engine);
    engine.AddSystem<Analytics>(analytics, analytics);
    engine.SetAddressOpener(std::make_unique<RecordingOpener>(opened));
    BuildRateUsPanel(engine);
    // One frame lets the new panel and manager start before a test makes its first offer.
    run.RunFrames(1);
  }
  // The run is ended first and the statics are cleared afterwards, so objects shutting down still
  // see the values they ran with.
  ~RateWorld() {
    run.Quit();
    ResetStatics();
  }
  // A copy's engine reference would not belong to its own runtime, so copying is ruled out.
  RateWorld(const RateWorld&) = delete;
  RateWorld& operator=(const RateWorld&) = delete;

  // Dereferences without a check, so it needs a manager that is alive.
  SC_Manager& rating() { return *SC_Manager::SC_Instance.Get(); }
  bool Open() { return rating().IsOpen(); }
  // Adding 0.5 before the cast rounds to the nearest frame: 0.3 s is 18 frames, even if the
  // division comes out slightly below 18.
  void RunFor(double seconds) { run.RunFrames(static_cast<std::int64_t>(seconds / kFrame + 0.5)); }
  void Tap(sl::Key key) {
    run.TapKey(run.Frame() + 1, key);
    run.RunFrames(2);
  }
  /// One offer; true when it opened the panel (which is then closed with Not now).
  bool Offer() {
    rating().RateUsPanelEvent();
    run.RunFrames(1);
    const bool shown = Open();
    if (shown) {
      // Answers with Not now, since Rate would end all later offers. The wait that follows lets
      // the close finish, so that the next offer starts from a closed panel with unlocked buttons.
      Tap(sl::Key::N);
      RunFor(SC_Manager::kCloseSeconds + 0.1);
    }
    return shown;
  }

  // A reference, so the stored values outlive this world. A second world over the same store then
  // acts as a later run of the application.
  sl::MemoryStore& store;
  EventRecorder analytics;
  std::vector<std::string> opened;
  sl::HeadlessRuntime run;
  sl::Engine& engine = run.GetEngine();
};

// Writes one character per offer, "O" for opened and "." for skipped, so a whole series can be
// compared as one string.
std::string Pattern(RateWorld& w, int offers) {
  std::string out;
  for (int i = 0; i < offers; ++i) out += w.Offer() ? 'O' : '.';
  return out;
}

// Skipped offers are counted in the store, and an offer that finds at least three skipped opens
// the panel and resets the count. From 7, "O..." opens, resets to 0 and ends at 3. With exactly
// two levels unlocked every offer opens and the count stays as it was, here 1.
TEST(RateUs, OpensOnEveryOfferAtTwoLevelsAndOnEveryFourthOtherwise) {
  const struct {
    const char* name;
    int levelsUnlocked;  // 0: key absent (a fresh install)
    int skipped;         // stored "PlayedLevelsCount" before the first offer; -1: absent
    const char* pattern;
    int skippedAfter;
  } cases[] = {
      {"fresh install", 0, -1, "...O...O", 0},
      {"one level", 1, -1, "...O...O.", 1},
      {"two levels, count untouched", 2, 1, "OOOOO", 1},
      {"three levels", 3, -1, "...O..", 2},
      {"thirty levels", 30, -1, "...O", 0},
      {"three skipped already", 5, 3, "O...O", 0},
      {"more skipped than three", 5, 7, "O...", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sl::MemoryStore store;
    if (c.levelsUnlocked) store.SetInt(keys::LevelsUnlocked, c.levelsUnlocked);
    if (c.skipped >= 0) store.SetInt(keys::PlayedLevelsCount, c.skipped);
    RateWorld w(store);
    // The pattern's length sets the number of offers, so "...O.." makes six: three skipped, one
    // opened, then two skipped, leaving a count of 2.
    EXPECT_EQ(Pattern(w, static_cast<int>(std::string(c.pattern).size())), c.pattern);
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(store.GetInt(keys::PlayedLevelsCount, -1), c.skippedAfter);
    EXPECT_TRUE(w.opened.empty()) << "Not now opens nothing";
  }
}

TEST(RateUs, NeverOffersAgainAfterRateAlsoInALaterRun) {
  sl::MemoryStore store;
  // Two unlocked levels would open the panel on every offer, so any silence below comes from the
  // rating and not from the skip count.
  store.SetInt(keys::LevelsUnlocked, 2);
  {
    RateWorld w(store);
    w.rating().RateUsPanelEvent();
    w.run.RunFrames(1);
    ASSERT_TRUE(w.Open());
    w.Tap(sl::Key::Y);
    EXPECT_EQ(store.GetInt(keys::IsShowRateUs, -1), 0) << "stored as the close starts";
    w.RunFor(SC_Manager::kCloseSeconds + 0.1);
    EXPECT_FALSE(w.Open());
    EXPECT_EQ(Pattern(w, 5), ".....");
  }
  RateWorld later(store);
  // The new world set this flag back to true before building the panel, so false here shows that
  // it was read from the store.
  EXPECT_FALSE(SC_Manager::ShowRateUs);
  EXPECT_EQ(Pattern(later, 5), ".....");

  // Only an absent key or 1 lets the panel be offered.
  for (const int stored : {1, 2, -1}) {
    SCOPED_TRACE(stored);
    sl::MemoryStore s;
    s.SetInt(keys::LevelsUnlocked, 2);
    s.SetInt(keys::IsShowRateUs, stored);
    RateWorld w(s);
    EXPECT_EQ(w.Offer(), stored == 1);
  }
}

// Runs both answers through the same close and checks the lock, the timing and what is stored.
TEST(RateUs, ClosingTakesOneRealSecondWithTheButtonsLocked) {
  for (const sl::Key answer : {sl::Key::N, sl::Key::Y}) {
    SCOPED_TRACE(answer == sl::Key::N ? "not now" : "rate");
    sl::MemoryStore store;
    store.SetInt(keys::LevelsUnlocked, 2);
    RateWorld w(store);
    w.rating().RateUsPanelEvent();
    w.RunFor(0.5);
    ASSERT_TRUE(w.Open());
    w.engine.SetTimeScale(0);  // a paused race behind the panel: the close still finishes
    w.Tap(answer);
    EXPECT_FALSE(w.rating().RPU_RateButton->interactable);
    EXPECT_FALSE(w.rating().RPU_NotNowButton->interactable);
    w.Tap(sl::Key::N);  // a second quick press finds both buttons locked
    w.Tap(sl::Key::Y);
    // The two waits are added so that one check serves both answers: exactly one close is running,
    // and the extra presses started no second one.
    EXPECT_EQ(w.rating().RunningSequences("RPU_NotNowWait") + w.rating().RunningSequences("RPU_RateUsWait"), 1);
    // The three taps above took two frames each, about 0.1 s. This wait brings the total to
    // roughly 0.1 s before the close is due, and the 0.3 s after it to about 0.2 s past.
    w.RunFor(SC_Manager::kCloseSeconds - 0.2);
    EXPECT_TRUE(w.Open()) << "still closing";
    w.RunFor(0.3);
    EXPECT_FALSE(w.Open());
    EXPECT_TRUE(w.rating().RPU_RateButton->interactable);
    EXPECT_TRUE(w.rating().RPU_NotNowButton->interactable);
    // Rate stores 0, while Not now leaves the key absent and so reads back the default of -1.
    EXPECT_EQ(store.GetInt(keys::IsShowRateUs, -1), answer == sl::Key::Y ? 0 : -1);
  }
}

TEST(RateUs, RateReachesTheStorePageThroughTheMenuController) {
  const std::string page = AppDetailsAddress("https://store.example.com", "com.example.drag");
  const struct {
    const char* name;
    bool menu;      // a menu controller was enabled in this run
    // Covers a controller that has existed but is destroyed by the time Rate is pressed. The page
    // is still expected to open, unlike in a run that never had one.
    bool menuGone;  // and its scene has gone since
    bool expectOpened;
  } cases[] = {
      {"no menu controller yet", false, false, false},
      {"menu controller alive", true, false, true},
      {"menu scene gone since", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sl::MemoryStore store;
    store.SetInt(keys::LevelsUnlocked, 2);
    RateWorld w(store);
    if (c.menu) {
      sl::GameObject* o = w.engine.CreateObject("MainMenu");
      auto* menu = o->AddComponent<MainMenuController>();
      menu->storeAddress = "https://store.example.com";
      menu->Rate_Link = "com.example.drag";
      w.run.RunFrames(2);
      if (c.menuGone) {
        w.engine.Destroy(o);
        w.run.RunFrames(2);
        // Confirms that the static pointer no longer leads to a controller, so this row really
        // tests the case without a live menu.
        ASSERT_EQ(MainMenuController::MMC.Get(), nullptr);
      }
    }
    // Drops anything recorded while the menu was starting, leaving just what the Rate press
    // causes.
    w.analytics.events.clear();
    w.rating().RateUsPanelEvent();
    w.run.RunFrames(1);
    w.Tap(sl::Key::Y);
    EXPECT_TRUE(w.opened.empty()) << "the page opens once the panel has closed";
    w.RunFor(SC_Manager::kCloseSeconds + 0.1);
    EXPECT_EQ(w.opened, c.expectOpened ? std::vector<std::string>{page} : std::vector<std::string>{});
    const std::vector<std::string> rateEvent{"MainMenu:Rateclicked"};
    // The click event goes together with the page: without a menu controller neither is produced.
    EXPECT_EQ(w.analytics.events, c.expectOpened ? rateEvent : std::vector<std::string>{});
  }
}

// Loading a scene that builds the panel again must leave the first manager in place and remove the
// newcomer.
TEST(RateUs, OneManagerServesTheWholeRun) {
  sl::MemoryStore store;
  RateWorld w(store);
  SC_Manager* first = SC_Manager::SC_Instance.Get();
  w.engine.RegisterScene("Next", 1, [](sl::Engine& e) { BuildRateUsPanel(e); });
  w.engine.LoadScene("Next");
  // Gives the scene load and the removal of the duplicate time to complete before objects are
  // counted.
  w.run.RunFrames(3);
  EXPECT_EQ(SC_Manager::SC_Instance.Get(), first);
  EXPECT_EQ(w.engine.FindObjectsOfType<SC_Manager>().size(), 1u);
  // Panels are counted separately from managers, because removing just the duplicate component
  // would leave a second panel that nothing controls.
  int panels = 0;
  for (sl::GameObject* o : w.engine.Objects())
    if (o->name == "RPU_Root") ++panels;
  EXPECT_EQ(panels, 1) << "the copy took its panel with it";
}

}  // namespace
}  // namespace game
