// The tutorial race on the shipped content, played headless through the interface a player has
// (a finger on GAS, taps on the hint buttons and SHIFT UP): its hint steps in order, each frozen
// with the control it names lifted above the dimming, the gear hint, and its ending.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/store/memory_store.h"
#include "platform/ui/graphic.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "race/trigger_system.h"
#include "race/tutorial.h"
#include "race/vehicle_menu.h"
#include "race_tool/race_tool.h"
#include "race_ui/ui_controller.h"
#include "scenario/scenario_support.h"
#include "scenes/scenes.h"
#include "vehicle/gearbox_transmission.h"

namespace game {
namespace {

using testing::IdleHands;
using testing::ShippedContent;

/// The tutorial scene, raced by the test between frames.
struct Tutorial {
  Tutorial(int level, sl::Store& store)
      : race(ShippedContent(), {.level = level, .store = &store, .limitSeconds = 90, .scene = kTutorialScene}) {}

  sl::Engine& engine() { return race.GetEngine(); }
  UIController& ui() { return *race.Interface(); }
  Toturial_Events* Hint(const char* name) {
    sl::GameObject* o = engine().FindIncludingInactive(name);
    return o ? o->GetComponent<Toturial_Events>() : nullptr;
  }
  /// Runs frames until `done`, at most `seconds` of game time (frames of a frozen game count too).
  bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      race.Frame(hands);
    }
    return done();
  }
  bool Lifted(const sl::Ref<sl::GameObject>& o) {
    return o && o->transform.Parent() == &ui().FocusPanel->transform && o->ActiveInHierarchy();
  }
  bool Frozen() { return engine().TimeScale() == 0; }

  IdleHands hands;
  HeadlessRace race;
};

TEST(TutorialScene, IsBuildIndexFourWithoutARival) {
  sl::HeadlessRuntime run;
  sl::Engine& engine = run.GetEngine();
  RegisterScenes(engine, ShippedContent());
  ASSERT_TRUE(engine.HasScene(kTutorialScene));
  engine.LoadScene(kTutorialBuildIndex);
  run.RunFrames(2);
  EXPECT_EQ(engine.ActiveSceneName(), "10");
  ASSERT_NE(GameManager::GM.Get(), nullptr);
  EXPECT_TRUE(GameManager::GM->Enemy_Cars.empty()) << "the tutorial races alone";
  EXPECT_EQ(GameManager::GM->Enemy_Car.Get(), nullptr);
  for (const char* row : {"Enemy_Distance", "Enemy_Distance Label", "Enemy_Distance Track"}) {
    ASSERT_NE(engine.FindIncludingInactive(row), nullptr) << row;
    EXPECT_FALSE(engine.FindIncludingInactive(row)->ActiveInHierarchy()) << "no rival's row on the progress bar";
  }
  ASSERT_NE(engine.FindIncludingInactive("Player_Distance Label"), nullptr);
  EXPECT_TRUE(engine.FindIncludingInactive("Player_Distance Label")->ActiveInHierarchy());
}

// Played through every hint to the tutorial panel, launched from level 1 (the race session keeps
// tutorial mode until the gear prompt) and from another level (the session races as on any
// level, and the finish line still ends a tutorial).
TEST(TutorialScene, PlaysThroughEveryHintToTheTutorialPanel) {
  sl::MemoryStore store;
  for (const int level : {1, 5}) {
    SCOPED_TRACE("launched with CurrentLevelNo " + std::to_string(level));
    Tutorial t(level, store);
    ASSERT_TRUE(t.RunUntil([&] { return t.race.Race() != nullptr; }, 1));
    t.race.Frame(t.hands);  // the session's start step
    GameManager& gm = *t.race.Race();
    EXPECT_EQ(gm.isToturial, level == 1);
    const int unlockedBefore = SavedProgress(store).LevelsUnlocked();
    std::vector<std::string> order;
    const auto showing = [&](const char* name) {
      Toturial_Events* h = t.Hint(name);
      if (h && h->shown && (order.empty() || order.back() != name)) order.emplace_back(name);
      return h && h->shown;
    };

    // Hold GAS, during the countdown.
    ASSERT_TRUE(t.RunUntil([&] { return showing(kTutorialHints[0]); }, 5));
    EXPECT_TRUE(t.Frozen());
    EXPECT_FALSE(TriggerSystem::Timer) << "still before the start";
    EXPECT_TRUE(t.Lifted(sl::Ref<sl::GameObject>(t.engine().FindIncludingInactive(kAcceleratorButton))));
    EXPECT_TRUE(t.Lifted(t.ui().Acceleromter_Meter));
    EXPECT_TRUE(t.engine().FindIncludingInactive("Hint_Accelerate Panel")->ActiveInHierarchy());
    t.race.HoldAccelerator(true);
    t.race.TapButton("Btn_GotIt_1");
    t.race.Frame(t.hands);
    t.race.Frame(t.hands);
    EXPECT_FALSE(t.Frozen());
    EXPECT_TRUE(gm.Accelerate_Pressed) << "GAS held through the hint stays held after it";

    // A pause during a frozen hint hides it with the race's interface, and the resume gives the race
    // back to the hint, still frozen.
    ASSERT_TRUE(t.RunUntil([&] { return t.Hint(kTutorialHints[1])->shown; }, 5));
    t.ui().Pause_Btn();  // as its key does: the dimming covers the button
    for (int i = 0; i < 30; ++i) t.race.Frame(t.hands);
    ASSERT_TRUE(t.ui().Level_Pause->ActiveSelf());
    EXPECT_FALSE(t.ui().FocusPanel->ActiveSelf()) << "no hint over the pause panel";
    t.ui().Btn_Resume();
    for (int i = 0; i < 30; ++i) t.race.Frame(t.hands);
    EXPECT_TRUE(t.Frozen()) << "resumed into the hint's freeze";
    EXPECT_TRUE(t.Hint(kTutorialHints[1])->shown);
    EXPECT_TRUE(t.Lifted(t.ui().Acceleromter_Meter)) << "the hint and its lifted gauge are back";
    EXPECT_FALSE(t.ui().Level_Pause->ActiveSelf());
    // As after any pause, GAS takes a fresh press: the pause hid it from under the finger.
    EXPECT_FALSE(gm.Accelerate_Pressed);
    t.race.HoldAccelerator(false);
    t.race.Frame(t.hands);
    t.race.HoldAccelerator(true);
    t.race.Frame(t.hands);
    EXPECT_TRUE(gm.Accelerate_Pressed);

    // Let go in the green, still before the start.
    ASSERT_TRUE(t.RunUntil([&] { return showing(kTutorialHints[1]); }, 5));
    EXPECT_FALSE(TriggerSystem::Timer);
    EXPECT_TRUE(t.Lifted(t.ui().Acceleromter_Meter));
    EXPECT_FALSE(t.engine().FindIncludingInactive("Hint_Accelerate Panel")->ActiveInHierarchy());
    t.race.TapButton("Btn_GotIt_2");

    // Shift in the green: frozen with the needle in the perfect band.
    ASSERT_TRUE(t.RunUntil([&] { return showing(kTutorialHints[2]); }, 15));
    EXPECT_TRUE(TriggerSystem::Timer) << "racing";
    EXPECT_TRUE(t.Frozen());
    EXPECT_TRUE(GameManager::Perfect_Prompt);
    EXPECT_TRUE(t.Lifted(t.ui().gear_btn));
    EXPECT_TRUE(t.Lifted(t.ui().Rpm_Meter));
    t.race.TapGearUp();
    t.race.Frame(t.hands);
    t.race.Frame(t.hands);
    EXPECT_FALSE(t.Frozen()) << "the shift resumes the race";
    EXPECT_EQ(gm.CurrentGear, 2);
    EXPECT_TRUE(t.Hint(kTutorialHints[2])->shown) << "and leaves the hint up until its button";
    EXPECT_EQ(gm.isToturial, false) << "the gear prompt has ended tutorial mode (or it never began)";
    t.race.TapButton("Btn_GotIt_3");

    // The gear hint praises second gear half a second later.
    sl::GameObject* gearPicture = t.engine().FindIncludingInactive("Gear Hint Picture");
    ASSERT_TRUE(t.RunUntil([&] { return !t.Hint(kTutorialHints[2])->shown; }, 1));
    EXPECT_EQ(gm.VM->gearbox->currentGear, TutorialTime::kShownInGear);
    EXPECT_TRUE(t.RunUntil([&] { return gearPicture->ActiveInHierarchy(); }, 1));

    // The progress bar.
    ASSERT_TRUE(t.RunUntil([&] { return showing(kTutorialHints[3]); }, 5));
    sl::Image* bar = t.ui().Player_Distance.Get();
    EXPECT_TRUE(t.Lifted(sl::Ref<sl::GameObject>(&bar->transform.Parent()->gameObject)));
    EXPECT_GT(bar->FillAmount(), 0) << "the bar has started to fill";
    t.race.TapButton("Btn_GotIt_4");

    // On to the finish, shifting in the green.
    double arrival = -1;
    const bool arrived = t.RunUntil(
        [&] {
          if (GameManager::Perfect_Prompt && !t.Frozen()) t.race.TapGearUp();
          return GameManager::GameOver;
        },
        40);
    ASSERT_TRUE(arrived);
    arrival = t.race.SceneTime();
    EXPECT_FALSE(t.Frozen());
    EXPECT_FALSE(t.ui().FocusPanel->ActiveSelf()) << "no dimming over the finish";
    ASSERT_TRUE(t.RunUntil([&] { return t.ui().Toturial_level->ActiveInHierarchy(); }, 12));
    EXPECT_NEAR(t.race.SceneTime() - arrival, 9, 0.05) << "9 s of game time from the arrival to the panel";

    EXPECT_EQ(order, std::vector<std::string>(std::begin(kTutorialHints), std::end(kTutorialHints)));
    EXPECT_EQ(SavedProgress(store).GetInt(keys::Tutorial, 0), 1);
    EXPECT_EQ(gm.handedOver, GameManager::Outcome::None) << "no win or loss";
    EXPECT_FALSE(t.ui().Level_Complete->ActiveSelf());
    EXPECT_FALSE(t.ui().Level_Fail->ActiveSelf());
    EXPECT_EQ(SavedProgress(store).Coins(), 0) << "no prize";
    EXPECT_EQ(SavedProgress(store).LevelsUnlocked(), unlockedBefore) << "no unlock";
    const float rival = t.ui().Enemy_Distance->FillAmount();
    EXPECT_FALSE(std::isnan(rival));
    EXPECT_EQ(rival, 0) << "no rival: the bar stays empty";
    EXPECT_GT(bar->FillAmount(), 0.95f) << "the player's bar stops at the line";
  }
}

}  // namespace
}  // namespace game
