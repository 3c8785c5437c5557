// The gameplay interface controller in the race scene: what a win and a loss write and show, the
// retry penalty, pause and resume, restart, leaving for the menu, the prompt and the buttons, with
// the ads and analytics events each one sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "menu/links/menu_links.h"
#include "platform/core/log.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/selectable.h"
#include "progression/saved_progress.h"
#include "race_ui/screens_fixture.h"

namespace game {
namespace {

using testing::ScreensFixture;
using Lines = std::vector<std::string>;

// A missing object counts as inactive, so expecting false does not prove that the object exists.
// Only the object's own flag is read, not its parents'.
bool Active(const sl::GameObject* o) { return o && o->ActiveSelf(); }
bool Active(const sl::Ref<sl::GameObject>& o) { return Active(o.Get()); }

// Stands for a key that is not in the store. It works as a marker because no value expected in
// these tests is negative.
constexpr int kAbsent = -1;

void SetOrLeave(sl::Store& store, std::string_view key, int value) {
  if (value != kAbsent) store.SetInt(key, value);
}
// Tells a key that was not written from one holding 0, which a plain read with a default would
// blur.
int ReadOrAbsent(const sl::Store& store, std::string_view key) {
  return store.HasKey(key) ? store.GetInt(key) : kAbsent;
}

// ---------------------------------------------------------------- win

TEST(UIControllerWin, ProgressMovesOnOnlyAtTheFrontier) {
  // The columns before the switch set up the store; the three after it are what the win must leave
  // there, with kAbsent for a key that must stay unwritten.
  struct Case {
    const char* name;
    int level;
    int unlockedBefore, failuresBefore;
    bool justPlay;
    int unlocked, position, failures;
  };
  // The frontier is the highest unlocked level. Winning 7 with 7 unlocked gives 8 for both the
  // unlock and the position; a fresh save counts as 1 unlocked and gives 2. Winning 5 with 7
  // unlocked, or 30 at the end, leaves the unlock alone and writes no position, but still clears
  // the streak. With the just-play switch even the streak stays at 1.
  const Case cases[] = {
      {"a win at the frontier unlocks the next level", 7, 7, 1, false, 8, 8, 0},
      {"the first win on a fresh save", 1, kAbsent, kAbsent, false, 2, 2, 0},
      {"a win below the frontier only ends the loss streak", 5, 7, 1, false, 7, kAbsent, 0},
      {"the last level unlocks nothing", 30, 30, 1, false, 30, kAbsent, 0},
      {"a level played without unlocking writes no key", 7, 7, 1, true, 7, kAbsent, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sl::debug::LogCapture log;
    ScreensFixture s;
    s.Build({.level = c.level});
    GameManager::_justPlayThisLevel = c.justPlay;
    SetOrLeave(s.f.store, keys::LevelsUnlocked, c.unlockedBefore);
    SetOrLeave(s.f.store, keys::FailureIndex, c.failuresBefore);

    s.Win();
    EXPECT_EQ(s.f.ui->levelCompleteCalls, 1);
    EXPECT_TRUE(Active(s.f.ui->Level_Complete));
    EXPECT_EQ(ReadOrAbsent(s.f.store, keys::LevelsUnlocked), c.unlocked);
    EXPECT_EQ(ReadOrAbsent(s.f.store, keys::PlayerPosition), c.position);
    EXPECT_EQ(ReadOrAbsent(s.f.store, keys::FailureIndex), c.failures);
    // The log line accompanies the write of a new position, so it must be missing whenever the
    // frontier stays put.
    EXPECT_EQ(log.Contains("ye set kardia : " + std::to_string(c.unlocked)), c.position != kAbsent);
    EXPECT_EQ(SavedProgress(s.f.store).Coins(), 200) << "the race session's prize";
    const std::string level = "Level" + std::to_string(c.level);
    EXPECT_EQ(s.Events(), Lines{"LevelProgression/Completed=" + level});
    // The panel's own event comes half a second after the progression event. Events emptied the
    // recorder above, so this check sees the late one alone.
    s.f.RunSeconds(0.5);
    EXPECT_EQ(s.Events(), Lines{"level:GameplayComplete"});
  }
}

// The big banner comes with the panel, and the interstitial and the small banner come half a
// second later. With the time scale at zero a wait on game time would not end, so their arrival
// shows that real time is used.
TEST(UIControllerWin, WinPanelAdsFollowHalfASecondOfRealTimeLater) {
  sl::debug::LogCapture log;
  ScreensFixture s;
  s.Build({.level = 3});
  s.Win();  // the win panel came up a frame or two ago
  EXPECT_EQ(s.AdLog(), Lines{"banner.show big-id"});
  s.f.engine.SetTimeScale(0);  // real-time waits: nothing holds the ads back
  // Together with the frames since the panel came up this is still short of half a second; the 0.2
  // s further down crosses it.
  s.f.RunSeconds(0.3);
  EXPECT_EQ(s.AdLog(), Lines{});
  // The request itself is delayed too, not just the showing.
  EXPECT_EQ(s.Requests(UIController::kAdComplete), 0);
  s.f.RunSeconds(0.2);
  EXPECT_EQ(s.AdLog(), (Lines{"interstitial.show", "banner.show banner-id"}));
  EXPECT_EQ(s.Requests(UIController::kAdComplete), 1);
  EXPECT_EQ(s.Requests(UIController::kAdFail), 0);
  EXPECT_TRUE(log.Contains("Gameplay Ad"));
}

// Covers the win panel and the pause. Zero requests matter as much as the empty log: with the
// switch on, an interstitial is not even asked for.
TEST(UIControllerWin, TheNoAdsSwitchSilencesTheEndPanelsAndThePauseButNotTheirEvents) {
  ScreensFixture s;
  s.Build({.level = 3});
  SavedProgress(s.f.store).SetNoAds(true);
  s.Win();
  s.f.RunSeconds(0.6);
  s.f.ui->Pause_Btn();
  // The pause asks for its interstitial one frame later, so two frames give it the chance to
  // appear.
  s.f.RunFrames(2);
  EXPECT_EQ(s.AdLog(), Lines{});
  EXPECT_EQ(s.Requests(UIController::kAdComplete) + s.Requests(UIController::kAdPause), 0);
  EXPECT_EQ(s.Events(),
            (Lines{"LevelProgression/Completed=Level3", "level:GameplayComplete", "level:GameplayPauseClicked"}));
}

// ---------------------------------------------------------------- loss

TEST(UIControllerLoss, TheFirstLossInARowShowsTheFailAdLaterOnesServeTheRetryWait) {
  struct Case {
    int failuresBefore;
    bool penalty;
  };
  // 0 becomes 1, a first loss with an ad and no wait. 1 becomes 2, the shortest streak that costs
  // a wait, and 4 becomes 5 to show that longer streaks do the same.
  for (const Case c : {Case{0, false}, Case{1, true}, Case{4, true}}) {
    SCOPED_TRACE("losses before: " + std::to_string(c.failuresBefore));
    sl::debug::LogCapture log;
    ScreensFixture s;
    s.Build({.level = 4});
    SavedProgress(s.f.store).SetFailureIndex(c.failuresBefore);

    // Runs until the loss panel is up but less than the half second its ads wait, so the
    // progression event stands alone here.
    s.Lose();
    const int failures = c.failuresBefore + 1;
    EXPECT_EQ(s.f.ui->levelFailCalls, 1);
    EXPECT_TRUE(Active(s.f.ui->Level_Fail));
    EXPECT_FALSE(TriggerSystem::Timer);
    EXPECT_EQ(SavedProgress(s.f.store).FailureIndex(), failures);
    EXPECT_TRUE(log.Contains("Failure index : " + std::to_string(failures)));
    EXPECT_EQ(Active(s.timerPanel), c.penalty);
    // The panel, the button and the static flag must change together: a held button without a
    // visible timer would leave the player stuck.
    EXPECT_EQ(s.restartButton->interactable, !c.penalty);
    EXPECT_EQ(LifeTimer::_b_isUserWaitingForLife, c.penalty);
    EXPECT_EQ(s.Events(), Lines{"LevelProgression/Failed=Level4"});

    s.f.RunSeconds(0.6);
    if (c.penalty) {
      // A penalty drops the ads and the panel's own event as well, and the progression event above
      // is all that is sent.
      EXPECT_EQ(s.AdLog(), Lines{});
      EXPECT_EQ(s.Events(), Lines{});
    } else {
      // The banner goes before the interstitial on the loss panel.
      EXPECT_EQ(s.AdLog(), (Lines{"banner.show big-id", "banner.show banner-id", "interstitial.show"}));
      EXPECT_EQ(s.Events(), Lines{"level:GameplayFail"});
    }
    EXPECT_EQ(s.Requests(UIController::kAdFail), c.penalty ? 0 : 1);
  }
}

// Follows a streak through three races: the first loss shows an ad, the second costs five minutes,
// and the third counts as a first again because serving the wait cleared the streak.
TEST(UIControllerLoss, TwoLossesInARowHoldTheRestartBackUntilTheWaitIsServed) {
  ScreensFixture s;
  s.Build({.level = 4});
  s.Lose();
  ASSERT_EQ(SavedProgress(s.f.store).FailureIndex(), 1);
  EXPECT_EQ(s.Requests(UIController::kAdFail), 0) << "not yet: half a second of real time";
  s.f.RunSeconds(0.6);
  EXPECT_EQ(s.Requests(UIController::kAdFail), 1);

  s.f.ui->Btn_Restart();
  // The reload comes after 3 s. It takes the added panels with it, so they are put back before the
  // next loss.
  s.f.RunSeconds(3.1);
  s.AddScreens();
  s.Lose();
  EXPECT_EQ(SavedProgress(s.f.store).FailureIndex(), 2);
  EXPECT_TRUE(Active(s.timerPanel));
  EXPECT_FALSE(s.restartButton->interactable);

  s.f.RunSeconds(1);
  EXPECT_EQ(s.timerText->text, "00:04:59");
  s.f.ui->Pause_Btn();  // the wait runs on real time
  // About 299 s have run by the end of this, just under the 300 of the penalty; the 1.2 s below go
  // past it. The pause has set the time scale to zero, so a count on game time would still be
  // standing at the start.
  s.f.RunSeconds(297.9);
  EXPECT_FALSE(s.restartButton->interactable);
  EXPECT_EQ(SavedProgress(s.f.store).FailureIndex(), 2);
  s.f.RunSeconds(1.2);
  EXPECT_TRUE(s.restartButton->interactable);
  EXPECT_FALSE(Active(s.timerPanel));
  EXPECT_FALSE(LifeTimer::_b_isUserWaitingForLife);
  EXPECT_EQ(SavedProgress(s.f.store).FailureIndex(), 0);
  EXPECT_EQ(s.Requests(UIController::kAdFail), 1) << "the second loss asked for no fail ad";

  // The streak is forgiven: the next loss is a first loss again.
  s.f.ui->Btn_Restart();
  s.f.RunSeconds(3.1);
  s.AddScreens();
  s.Lose();
  s.f.RunSeconds(0.6);
  EXPECT_EQ(SavedProgress(s.f.store).FailureIndex(), 1);
  EXPECT_FALSE(Active(s.timerPanel));
  // One request for the first loss and one for this. The ad manager's count carries over the scene
  // reloads.
  EXPECT_EQ(s.Requests(UIController::kAdFail), 2);
}

// The loss is still counted, but with no timer to end a wait, holding the button would lock the
// player out for good. The controller gives up the penalty and logs it.
TEST(UIControllerLoss, WithoutARetryTimerInTheSceneTheRestartIsNotHeldBack) {
  sl::debug::LogCapture log;
  ScreensFixture s;
  s.Build({.level = 4});
  sl::GameObject* bare = s.f.engine.CreateObject("timer panel without a timer", s.f.ui->Level_Fail.Get());
  bare->SetActive(false);
  // Replaces the fixture's panel in the controller with one that has no LifeTimer on it.
  s.f.ui->_go_Lifetimer = bare;
  s.timer->gameObject.SetActive(false);  // and none anywhere else
  SavedProgress(s.f.store).SetFailureIndex(1);
  s.f.ui->LevelFail();
  EXPECT_TRUE(s.restartButton->interactable);
  EXPECT_FALSE(bare->ActiveSelf());
  EXPECT_EQ(SavedProgress(s.f.store).FailureIndex(), 2);
  EXPECT_TRUE(log.ContainsFragment("no retry timer"));
}

// ---------------------------------------------------------------- pause and resume

TEST(UIControllerPause, PauseStopsTimeAndSoundAndTheAdFollowsOnTheNextFrame) {
  ScreensFixture s;
  s.Build({.level = 3});
  s.f.StartRace();
  UIController& ui = *s.f.ui;

  // What follows happens within the call, before a frame runs: time and sound stop, the race
  // panels go, and the big banner shows. The interstitial is left for the next frame.
  ui.Pause_Btn();
  EXPECT_EQ(s.f.engine.TimeScale(), 0);
  EXPECT_EQ(s.f.engine.AudioVolume(), 0);
  EXPECT_FALSE(Active(ui.Meter));
  EXPECT_FALSE(Active(ui.InGame));
  EXPECT_FALSE(Active(s.pauseButton));
  EXPECT_TRUE(Active(s.levelPause));
  EXPECT_EQ(s.Events(), Lines{"level:GameplayPauseClicked"});
  EXPECT_EQ(s.AdLog(), Lines{"banner.show big-id"});
  EXPECT_EQ(s.Requests(UIController::kAdPause), 0);

  s.f.RunFrames(1);
  EXPECT_EQ(s.AdLog(), (Lines{"interstitial.show", "banner.show banner-id"}));
  EXPECT_EQ(s.Requests(UIController::kAdPause), 1);
  // Taken after a frame under pause, then compared a second later to show that it stands still.
  const float clock = s.f.gm->startTime;
  s.f.RunSeconds(1);
  EXPECT_EQ(s.f.gm->startTime, clock) << "the race clock stands while paused";

  // Hides the big banner at once and leaves the rest to the next frame, where time, sound and
  // panels return and both banners are hidden, the big one a second time.
  ui.Btn_Resume();
  EXPECT_EQ(s.AdLog(), Lines{"banner.hide big-id"});
  EXPECT_EQ(s.f.engine.TimeScale(), 0) << "resuming takes a frame";
  s.f.RunFrames(1);
  EXPECT_EQ(s.f.engine.TimeScale(), 1);
  EXPECT_EQ(s.f.engine.AudioVolume(), 1);
  EXPECT_TRUE(Active(ui.Meter));
  EXPECT_TRUE(Active(ui.InGame));
  EXPECT_TRUE(Active(s.pauseButton));
  EXPECT_FALSE(Active(s.levelPause));
  EXPECT_EQ(s.AdLog(), (Lines{"banner.hide banner-id", "banner.hide big-id"}));
  s.f.RunSeconds(0.5);
  // Compared with the value from the pause: the race clock must move again, not just the time
  // scale.
  EXPECT_GT(s.f.gm->startTime, clock);
}

TEST(UIControllerPause, AMissingExtraGaugePanelIsSkipped) {
  ScreensFixture s;
  s.Build({.level = 3});
  // Pause and resume both switch this panel, so the two calls below must each cope with its
  // absence.
  s.f.ui->Meter = nullptr;
  s.f.ui->Pause_Btn();
  s.f.ui->Btn_Resume();
  s.f.RunFrames(2);
  EXPECT_EQ(s.f.engine.TimeScale(), 1);
  EXPECT_TRUE(Active(s.f.ui->InGame));
}

// ---------------------------------------------------------------- restart

TEST(UIControllerRestart, RestartFromPauseReloadsAfterThreeSecondsOfGameTime) {
  ScreensFixture s;
  s.Build({.level = 4});
  s.f.StartRace();
  s.f.ui->Pause_Btn();
  s.f.RunFrames(1);
  s.Events();
  s.AdLog();
  // Set to true by hand so that the checks after the restart see them cleared. They are static,
  // and a reload alone would carry them into the next race.
  GameManager::GameOver = true;
  GameManager::Give_Boost = true;
  // A reference that reads null once its object is destroyed, which is how the test tells the old
  // scene from the new one of the same name.
  const sl::Ref<GameManager> before = s.f.gm;

  // Restores time and sound first. With the scale left at zero by the pause, the 3 s of game time
  // before the reload would not pass.
  s.f.ui->Btn_Restart();
  EXPECT_EQ(s.f.engine.TimeScale(), 1);
  EXPECT_EQ(s.f.engine.AudioVolume(), 1) << "the pause's silence does not follow into the next race";
  EXPECT_FALSE(TriggerSystem::Timer);
  EXPECT_FALSE(GameManager::GameOver);
  EXPECT_FALSE(GameManager::Give_Boost);
  EXPECT_TRUE(Active(s.levelLoad));
  EXPECT_EQ(s.Events(), (Lines{"level:GameplayRestartClicked", "LevelProgression/Restart=Level4"}));
  EXPECT_EQ(s.AdLog(), (Lines{"banner.hide big-id", "banner.hide banner-id"}));

  // 2.9 s is short of the three and 3.1 s is past them, so the reload is pinned to within 0.2 s.
  s.f.RunSeconds(2.9);
  EXPECT_NE(before.Get(), nullptr) << "still the old scene";
  s.f.RunSeconds(0.2);
  EXPECT_EQ(before.Get(), nullptr);
  EXPECT_EQ(s.f.engine.ActiveSceneName(), "Gameplay");
  EXPECT_NE(s.f.gm, nullptr);
}

// Pause and the end panels leave an ad pending, for a frame or for half a second. Leaving in
// between must cancel it, or it would show over the loading screen or in the next scene.
TEST(UIControllerRestart, LeavingStopsTheAdsStillWaitingAndHappensOnce) {
  struct Case {
    const char* name;
    std::function<void(ScreensFixture&)> before;  ///< what brings the ads on
    bool menu;                                    ///< leaves for the menu, else restarts
  };
  const auto pause = [](ScreensFixture& s) { s.f.ui->Pause_Btn(); };
  const auto winPanel = [](ScreensFixture& s) { s.f.ui->LevelComplete(); };
  const auto lossPanel = [](ScreensFixture& s) { s.f.ui->LevelFail(); };
  const Case cases[] = {
      {"pause, restart in the same frame", pause, false},
      {"pause, menu in the same frame", pause, true},
      {"win panel, restart", winPanel, false},
      {"loss panel, restart", lossPanel, false},
      {"loss panel, menu", lossPanel, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreensFixture s;
    s.Build({.level = 3});
    s.f.StartRace();
    c.before(s);
    // Drops what the panel sent at once, so the checks at the end judge what came after the way
    // out was taken.
    s.AdLog();
    s.Events();
    const sl::Ref<GameManager> race = s.f.gm;
    if (c.menu)
      s.f.ui->GoToMainMenu();
    else
      s.f.ui->Btn_Restart();
    // A second way out, or a pause under the loading overlay, changes nothing.
    if (!c.menu) {
      // A restart is under way, so these three must do nothing: no event, no change of destination
      // and no stopped time, which would hold up the reload.
      s.f.ui->LoadNextLevel();
      s.f.ui->GoToMainMenu();
      s.f.ui->Pause_Btn();
      EXPECT_EQ(s.f.engine.TimeScale(), 1);
    }
    // Longer than the 3 s reload and the half second of the panel ads, so anything still pending
    // has had its turn.
    s.f.RunSeconds(3.5);
    // Hiding banners is part of leaving and is allowed; a show of either kind is not.
    for (const std::string& call : s.AdLog()) EXPECT_TRUE(call.starts_with("banner.hide")) << call;
    const Lines events = s.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "level:GameplayPauseClicked"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "LevelProgression/Next=Level3"), 0);
    EXPECT_EQ(race.Get(), nullptr);
    EXPECT_EQ(s.InMenu(), c.menu);
  }
}

// ---------------------------------------------------------------- leaving for the menu

TEST(UIControllerLeaving, NextLevelFadesAndReturnsToTheGarageWithTheLoadingAd) {
  ScreensFixture s;
  s.Build({.level = 5});
  // Set so that the check after the load can tell a kept flag from a cleared one; the last level's
  // way out clears it.
  MainMenuStatics::isSecondLoad = true;
  auto* fade = s.f.ui->FadePanel->GetComponent<sl::PanelTween>();
  // Compared against its state before the call, so the test does not depend on whether the fade
  // starts open or closed.
  const bool fadeBefore = fade->IsOpen();

  s.f.ui->LoadNextLevel();
  EXPECT_TRUE(fade->unscaled);
  EXPECT_EQ(fade->duration, 1);
  EXPECT_NE(fade->IsOpen(), fadeBefore);
  EXPECT_EQ(s.Events(), (Lines{"level:GameplayLoadNextLevel", "LevelProgression/Next=Level5"}));
  EXPECT_EQ(s.AdLog(), (Lines{"banner.hide big-id", "banner.hide banner-id"}));

  // Just short of the 1 s fade: neither the overlay nor the garage flag may be set yet.
  s.f.RunSeconds(0.9);
  EXPECT_FALSE(s.InMenu());
  EXPECT_FALSE(Active(s.levelLoad));
  EXPECT_FALSE(MainMenuStatics::DirectLS);
  // Stops on the first frame in the menu, which lets the lines below see the ad request missing
  // there and present one frame later.
  ASSERT_TRUE(s.f.run.RunUntil([&] { return s.InMenu(); }, 4));
  EXPECT_TRUE(MainMenuStatics::DirectLS) << "the menu opens on the garage";
  EXPECT_TRUE(MainMenuStatics::isSecondLoad);
  EXPECT_EQ(s.Requests(UIController::kAdLoading1), 0) << "asked for a frame later";
  s.f.RunFrames(1);
  EXPECT_EQ(s.Requests(UIController::kAdLoading1), 1);
  // The race's end hides its banners once more; the garage's interstitial is the only ad asked for.
  EXPECT_EQ(s.AdLog(), (Lines{"banner.hide banner-id", "banner.hide big-id", "interstitial.show"}));
}

// After level 30 there is no next race to prepare, so the menu is to open from the start: the
// second-load flag is cleared, the garage flag stays off and no loading ad is requested.
TEST(UIControllerLeaving, NextAfterTheLastLevelPlaysTheMenusFullOpening) {
  ScreensFixture s;
  s.Build({.level = 30});
  MainMenuStatics::isSecondLoad = true;
  auto* fade = s.f.ui->FadePanel->GetComponent<sl::PanelTween>();
  const bool fadeBefore = fade->IsOpen();

  s.f.ui->LoadNextLevel();
  EXPECT_EQ(s.Events(), (Lines{"level:GameplayLoadNextLevel", "LevelProgression/Next=Level30"}));
  // Just past the 1 s fade. The load follows 3 s later: 1.05 + 2.9 = 3.95 s is still the race, and
  // 0.15 s more makes 4.1 s and the menu.
  s.f.RunSeconds(1.05);
  EXPECT_EQ(fade->IsOpen(), fadeBefore) << "toggled back after 1 s";
  EXPECT_TRUE(Active(s.levelLoad));
  EXPECT_FALSE(MainMenuStatics::isSecondLoad);
  s.f.RunSeconds(2.9);
  EXPECT_FALSE(s.InMenu());
  s.f.RunSeconds(0.15);
  EXPECT_TRUE(s.InMenu());
  EXPECT_FALSE(MainMenuStatics::DirectLS);
  // A loading ad would come a frame after the menu opens, so two frames are run before its absence
  // is checked.
  s.f.RunFrames(2);
  EXPECT_EQ(s.Requests(UIController::kAdLoading1), 0);
}

// Unlike a restart or the next level, this way out has no delay: a single frame after the call the
// menu is the active scene. Time and sound are restored within the call, so the menu does not
// start frozen and silent.
TEST(UIControllerLeaving, MainMenuFromPauseLoadsTheMenuAtOnceWithTimeAndSoundBack) {
  ScreensFixture s;
  s.Build({.level = 3});
  s.f.ui->Pause_Btn();
  s.AdLog();
  s.f.ui->GoToMainMenu();
  EXPECT_TRUE(Active(s.levelLoad));
  EXPECT_EQ(s.f.engine.TimeScale(), 1);
  EXPECT_EQ(s.f.engine.AudioVolume(), 1);
  EXPECT_EQ(s.AdLog(), (Lines{"banner.hide big-id", "banner.hide banner-id"}));
  s.f.RunFrames(1);
  EXPECT_TRUE(s.InMenu());
  EXPECT_FALSE(MainMenuStatics::DirectLS);
}

// ---------------------------------------------------------------- event texts per scene

TEST(UIControllerEvents, SceneNamedEventsAndTheTutorialsFixedTexts) {
  // Each row runs one action and lists all the events it sends, once for the scene "Gameplay" and
  // once for the scene "10".
  struct Op {
    const char* name;
    std::function<void(ScreensFixture&)> run;
    Lines gameplay, tutorial;
  };
  // In "Gameplay" the scene's name is part of the text. In "10" most texts are fixed and have a
  // space before the colon, but the next-level event is still built from the name, giving
  // level:10LoadNextLevel. The progression events do not depend on the scene. The comparison is
  // exact, so a changed space fails the test.
  const Op ops[] = {
      {"pause",
       [](ScreensFixture& s) { s.f.ui->Pause_Btn(); },
       {"level:GameplayPauseClicked"},
       {"level :Tutorial PauseClicked"}},
      {"restart",
       [](ScreensFixture& s) { s.f.ui->Btn_Restart(); },
       {"level:GameplayRestartClicked", "LevelProgression/Restart=Level3"},
       {"level :Tutorial RestartClicked", "LevelProgression/Restart=Level3"}},
      {"next",
       [](ScreensFixture& s) { s.f.ui->LoadNextLevel(); },
       {"level:GameplayLoadNextLevel", "LevelProgression/Next=Level3"},
       {"level:10LoadNextLevel", "LevelProgression/Next=Level3"}},
      {"win panel",
       [](ScreensFixture& s) {
         s.f.ui->LevelComplete();
         // The panel's own event comes half a second after the progression event; 0.55 s takes in
         // both.
         s.f.RunSeconds(0.55);
       },
       {"LevelProgression/Completed=Level3", "level:GameplayComplete"},
       {"LevelProgression/Completed=Level3", "level :Tutorial Complete"}},
      {"loss panel",
       [](ScreensFixture& s) {
         s.f.ui->LevelFail();
         s.f.RunSeconds(0.55);
       },
       {"LevelProgression/Failed=Level3", "level:GameplayFail"},
       {"LevelProgression/Failed=Level3", "level :Tutorial Fail"}},
  };
  for (const char* scene : {"Gameplay", "10"}) {
    for (const Op& op : ops) {
      SCOPED_TRACE(std::string(scene) + ": " + op.name);
      // A new fixture for each pair, because several of these actions leave the scene or stop
      // time.
      ScreensFixture s;
      s.Build({.level = 3, .scene = scene});
      op.run(s);
      EXPECT_EQ(s.Events(), std::string(scene) == "10" ? op.tutorial : op.gameplay);
    }
  }
}

// ---------------------------------------------------------------- prompt and buttons

TEST(UIControllerPrompt, TheRestrictedAreaPromptShowsForTwoSecondsAndARepeatRestartsThem) {
  ScreensFixture s;
  s.Build({.level = 3});
  GameManager::AreaUnAvailable();
  EXPECT_TRUE(Active(s.f.ui->RestrictPrompt));
  // The first call alone would hide the prompt at 2 s. Repeating it at 1.5 s moves the end to 3.5
  // s, so the prompt is up at 3.4 s and gone at 3.6 s.
  s.f.RunSeconds(1.5);
  GameManager::AreaUnAvailable();
  s.f.RunSeconds(1.9);
  EXPECT_TRUE(Active(s.f.ui->RestrictPrompt)) << "3.4 s after the first call";
  s.f.RunSeconds(0.2);
  EXPECT_FALSE(Active(s.f.ui->RestrictPrompt));
  // Both calls reached the controller; the second was not swallowed while the prompt was up.
  EXPECT_EQ(s.f.ui->restrictCalls, 2);
}

TEST(UIControllerButtons, LevelStartAndFocusButtons) {
  ScreensFixture s;
  s.Build({.level = 3});
  s.f.ui->Btn_LevelStart();
  EXPECT_FALSE(Active(s.levelStart));

  sl::GameObject* focus = s.f.ui->FocusPanel.Get();
  sl::GameObject* hint = s.f.engine.CreateObject("hint");
  // Goes through the static call, as the race does, and so also checks that it reaches the loaded
  // controller's panel.
  GameManager::ChangeFoucs(hint);
  ASSERT_TRUE(focus->ActiveSelf());
  s.f.ui->RemoveFoucus(hint);
  EXPECT_FALSE(focus->ActiveSelf());
}

// An interface of the race that is no UIController.
class OtherInterface : public RaceInterface {
 public:
  // Empty because the test below needs an object of another interface type, not its behaviour.
  void LevelComplete() override {}
  void LevelFail() override {}
  void Restrict_() override {}
};

// Loaded gives the current interface if it is a UIController and null otherwise, so callers have
// to check the result. It must follow each change and not keep the first controller it found.
TEST(UIControllerLoaded, FollowsWhateverInterfaceIsLoaded) {
  // A bare engine without the race scene, so the interfaces created here are the only ones.
  sl::HeadlessRuntime run;
  sl::Engine& e = run.GetEngine();
  // Adding the component is enough to make it the loaded interface; nothing assigns it by hand.
  auto* first = e.CreateObject("first")->AddComponent<UIController>();
  EXPECT_EQ(UIController::Loaded(), first);
  auto* plain = e.CreateObject("plain")->AddComponent<OtherInterface>();
  RaceInterface::UC = plain;
  EXPECT_EQ(UIController::Loaded(), nullptr) << "an interface that is no controller";
  RaceInterface::UC = first;
  EXPECT_EQ(UIController::Loaded(), first);
  e.Destroy(&first->gameObject);
  // The destruction is checked after a frame has run, and the result must then be null, not a
  // pointer to the old controller.
  run.RunFrames(1);
  EXPECT_EQ(UIController::Loaded(), nullptr);
  auto* second = e.CreateObject("second")->AddComponent<UIController>();
  EXPECT_EQ(UIController::Loaded(), second);
  // The static outlives the engine of this test, so it is cleared before that engine goes.
  RaceInterface::UC = nullptr;
}

}  // namespace
}  // namespace game
