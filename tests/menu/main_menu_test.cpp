// The menu controller through the real menu scene, headless: the race start, the Play lock, the
// rating pop-up rule, the rewarded unlock, the addresses it opens, the tutorial button and a
// fresh install's way from the main panel to a race.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "menu/menu_world.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/ui.h"
#include "progression/garage/car_selection.h"
#include "progression/level_map/level_map.h"
#include "progression/saved_progress.h"

namespace game {
namespace {

using testing::MenuWorld;

/// A world whose menu opens on the garage at once (the next-level return).
void EnterOnGarage(MenuWorld& w) {
  // Set after the world is built, because its constructor clears both flags, and before Enter,
  // because the menu reads them as it opens.
  MainMenuStatics::DirectLS = true;
  MainMenuStatics::isSecondLoad = true;
  w.Enter();
  // Empties the recorder, so a caller's next Events holds only what its own actions sent.
  w.Events();
}

// Item 1 is the Play button of the main panel; the Play lock shows as this button not being
// interactable.
bool PlayInteractable(MenuWorld& w) { return w.menu().MMItems.at(1)->interactable; }

TEST(MainMenu, StartingARaceStoresTheLevelLoadsTheGameplaySceneAndLogsInOrder) {
  MenuWorld w;
  EnterOnGarage(w);
  w.menu().TrackSelection_To_GamePlay(7);
  // Counted and remembered at the call, before the transition's first step.
  EXPECT_EQ(GameManager::RatePopUpCounter, 1);
  EXPECT_EQ(MainMenuStatics::currentLevel, 7);
  EXPECT_EQ(GameManager::Enemy_Index, 7);
  EXPECT_NE(GameManager::CurrentLevelNo, 7) << "the level is set only as the load starts";

  // The log line marks the moment the load starts. TimeUntil gives -1 if it never comes, which
  // fails the check on the next line as well.
  const double loadStarted = w.TimeUntil([&] { return w.log.Contains("Setting ccurrent level no : 7"); }, 5);
  EXPECT_NEAR(loadStarted, 3.0, 2 * MenuWorld::kFrame);
  EXPECT_EQ(GameManager::CurrentLevelNo, 7);
  EXPECT_EQ(w.engine().ActiveSceneName(), kMenuScene) << "the gameplay scene loads in the background";
  EXPECT_EQ(w.Requests(MainMenuController::kAdLoading2), 1);
  EXPECT_TRUE(w.log.Contains("Loading 2"));
  EXPECT_EQ(w.Events(), (std::vector<std::string>{"MainMenu:StartGamePlayclicked", "LevelProgression/Started=Level7"}));

  // Ten frames are enough for the background load to finish and the scene to take over.
  w.RunFor(0.5);
  EXPECT_EQ(w.engine().ActiveSceneBuildIndex(), kGameplayBuildIndex);
  EXPECT_EQ(GameManager::CurrentLevelNo, 7);
}

TEST(MainMenu, PlayTwiceInARowStartsOneTransitionAndTheLockCountsRealTime) {
  MenuWorld w;
  SavedProgress(w.store).SetTutorialDone();  // no tutorial offer in between
  MainMenuStatics::isSecondLoad = true;
  w.Enter();
  // The short opening takes 1 s, so the main panel is up and takes keys by now.
  w.RunFor(1.5);  // the short opening is over
  ASSERT_TRUE(w.Shown("MMPanel"));
  w.Events();

  w.Tap(sl::Key::Return);
  EXPECT_FALSE(PlayInteractable(w));
  w.RunFor(0.5);
  w.Tap(sl::Key::Return);
  // Sequences are counted by name, so a second accepted press would show here as a second one.
  EXPECT_EQ(w.menu().RunningSequences("Co_MainMenu_To_CarSelection"), 1);

  // The exit prompt stops game time: the transition halts, the lock still runs out.
  w.Tap(sl::Key::Escape);
  ASSERT_EQ(w.engine().TimeScale(), 0);
  // Frames go on while the time scale is 0, so six real seconds pass with no game time. The lock
  // ends, but the transition gets no further.
  w.RunFor(6);
  EXPECT_TRUE(PlayInteractable(w));
  EXPECT_FALSE(w.Shown("CarSelectPanel"));
  w.Tap(sl::Key::N);
  // No lets game time run again, and the transition goes on from where it halted. The whole way
  // takes 5 s and a good half second of it was done before the prompt, so a result under 5 s shows
  // that it was not started afresh.
  const double toGarage = w.TimeUntil([&] { return w.Shown("CarSelectPanel"); }, 6);
  EXPECT_GT(toGarage, 0);
  EXPECT_LT(toGarage, 5.0);
  EXPECT_FALSE(w.Shown("MMPanel"));
  const auto events = w.Events();
  // The press that met the lock sent no event either.
  EXPECT_EQ(std::count(events.begin(), events.end(), "MainMenu:PlayClicked"), 1);
  EXPECT_EQ(w.Requests(MainMenuController::kAdLoading1), 2) << "the opening's and the transition's";
}

TEST(MainMenu, PlayOpensTheGarageFiveSecondsLater) {
  MenuWorld w;
  MainMenuStatics::isSecondLoad = true;
  w.Enter();
  w.RunFor(1.5);
  // Called directly on a store with no tutorial keys, and it still goes to the garage: the
  // tutorial offer belongs to the Play button's path, not to this method.
  w.menu().MainMenu_To_CarSelection();
  // Both the panel and the cars' surroundings must be up, so the time is that of the later one.
  const double t = w.TimeUntil([&] { return w.Shown("CarSelectPanel") && w.Shown("CarsSelectionEnvironment"); }, 8);
  EXPECT_NEAR(t, 5.0, 2 * MenuWorld::kFrame);
  EXPECT_FALSE(w.Shown("loading"));
}

// The pop-up is offered when the main panel opens (after the short opening here).
struct RateCase {
  const char* name;
  int counter;
  // Goes into DontShowPop, which lasts for the run; the next field is the stored RateClicked key,
  // which outlasts it.
  bool declined;
  bool rated;
  bool opens;
  // Tells apart two ways of staying shut: a declined pop-up leaves the counter alone, an already
  // rated one still sets it back to 0.
  int counterAfter;
  // GoogleTest finds this by argument lookup and prints the case name instead of the bytes of the
  // struct.
  friend void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }
};

class RatePopUp : public ::testing::TestWithParam<RateCase> {};

TEST_P(RatePopUp, OpensOnlyAtExactlyThreeStarts) {
  const RateCase& c = GetParam();
  MenuWorld w;
  if (c.rated) SavedProgress(w.store).SetInt(keys::RateClicked, 1);
  // The MenuWorld constructor zeroes these statics, so they are set after it, and before Enter
  // because the check runs when the main panel opens.
  GameManager::RatePopUpCounter = c.counter;
  GameManager::DontShowPop = c.declined;
  MainMenuStatics::isSecondLoad = true;
  w.Enter();
  // One second for the short opening, the rest for the pop-up to come up.
  w.RunFor(2);
  ASSERT_TRUE(w.Shown("MMPanel"));
  EXPECT_EQ(w.Shown("RatePopUp"), c.opens);
  EXPECT_EQ(GameManager::RatePopUpCounter, c.counterAfter);
}

// The rule compares for equality: 3 opens and resets to 0, while 4 is past it and stays 4. With 3
// and declined the counter stays 3, so that refusal comes before the reset; with 3 and rated it
// goes to 0 with no pop-up, so that one comes after.
INSTANTIATE_TEST_SUITE_P(MainMenu, RatePopUp,
                         ::testing::Values(RateCase{"TwoStarts", 2, false, false, false, 2},
                                           RateCase{"ThreeStarts", 3, false, false, true, 0},
                                           RateCase{"FourStartsNeverResets", 4, false, false, false, 4},
                                           RateCase{"ThreeButDeclined", 3, true, false, false, 3},
                                           RateCase{"ThreeButRatedBefore", 3, false, true, false, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(MainMenu, RatePopUpButtonsCloseItAndNotNowDeclinesForTheRun) {
  MenuWorld w;
  GameManager::RatePopUpCounter = 3;
  MainMenuStatics::isSecondLoad = true;
  w.Enter();
  w.RunFor(2);
  ASSERT_TRUE(w.Shown("RatePopUp"));
  // The Play item does carry a Button, so the key press below has something it could have reached.
  EXPECT_FALSE(w.menu().MMItems.at(1)->gameObject.GetComponent<sl::Button>() == nullptr);
  w.Tap(sl::Key::Return);  // the pop-up is modal: Play does not take the key
  EXPECT_EQ(w.menu().RunningSequences("Co_MainMenu_To_CarSelection"), 0);
  w.Tap(sl::Key::N);
  EXPECT_TRUE(GameManager::DontShowPop);
  // Not Now gets a second to close the panel; the Rate answer further down is checked with no such
  // wait.
  w.RunFor(1);
  EXPECT_FALSE(w.Shown("RatePanel"));

  // Rate: remembered, the panel goes at once, the store page opens.
  GameManager::RatePopUpCounter = 3;
  // Both have to be set again: opening the pop-up took the counter back to 0, and Not Now raised
  // the flag that keeps it shut.
  GameManager::DontShowPop = false;
  // Runs the check that the main panel's opening makes, without loading the menu again.
  w.menu().Rate_Pop_Checker();
  w.RunFor(0.5);
  ASSERT_TRUE(w.Shown("RatePopUp"));
  w.Tap(sl::Key::Y);
  EXPECT_FALSE(w.Shown("RatePanel"));
  EXPECT_EQ(SavedProgress(w.store).GetInt(keys::RateClicked), 1);
  // The address is joined from the store address and the app id in the content links; the space in
  // the id arrives as %20. One entry also means that Not Now opened nothing.
  EXPECT_EQ(w.opened,
            (std::vector<std::string>{"https://store.example.com/store/apps/details?id=com.example.drag%20race"}));
}

struct RewardCase {
  const char* name;
  int unlocked;  // persisted "LevelsUnlocked"
  int unlockedAfter;
  // One more than the new unlocked count, because the buttons are switched on from index 0 through
  // that count: 12 becomes 13, so buttons 0 to 13 are on, which is 14. At the limit nothing is
  // unlocked and no button is touched.
  int enabledButtons;  // of thirty, all disabled before
  friend void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }
};

class RewardComplete : public ::testing::TestWithParam<RewardCase> {};

TEST_P(RewardComplete, UnlocksOneLevelBelowTheLast) {
  const RewardCase& c = GetParam();
  MenuWorld w;
  // Stored before the menu loads, since the controller takes its own copy while opening; the
  // assertion below checks that copy.
  SavedProgress(w.store).SetLevelsUnlocked(c.unlocked);
  EnterOnGarage(w);
  MainMenuController& m = w.menu();
  ASSERT_EQ(m.allLevels.size(), 30u);
  ASSERT_EQ(m.LevelsUnlocked, c.unlocked);
  // With every button off first, the count below is exactly what RewardComplete switched on.
  for (auto& b : m.allLevels) b->interactable = false;
  m.RewardComplete();
  EXPECT_EQ(SavedProgress(w.store).LevelsUnlocked(), c.unlockedAfter);
  EXPECT_EQ(m.LevelsUnlocked, c.unlockedAfter);
  // The rival ladder follows, so the level paid for can be played.
  EXPECT_EQ(SavedProgress(w.store).PlayerPosition(), c.unlocked == c.unlockedAfter ? 1 : c.unlockedAfter);
  const auto enabled = std::count_if(m.allLevels.begin(), m.allLevels.end(), [](auto& b) { return b->interactable; });
  EXPECT_EQ(enabled, c.enabledButtons);
  // The cases without an unlock leave all buttons off, and for 30 the index would lie past the
  // last button. For 28 becoming 29 it is index 29, the last of the thirty.
  if (c.enabledButtons > 0) {
    EXPECT_TRUE(m.allLevels[static_cast<std::size_t>(c.unlockedAfter)]->interactable);
  }
  EXPECT_EQ(w.Events(), (std::vector<std::string>{"level:Main MenuRewardedVideocomplete"}));
  // The line carries the count as it stood before the reward beside the limit, for example "12 =
  // 29", and is logged when nothing is unlocked too.
  EXPECT_TRUE(w.log.Contains(std::to_string(c.unlocked) + " = 29"));
}

// The limit is 29: 28 is the highest count that still grows, while 29 and 30 stay as they are.
INSTANTIATE_TEST_SUITE_P(MainMenu, RewardComplete,
                         ::testing::Values(RewardCase{"FirstLevel", 1, 2, 3}, RewardCase{"Middle", 12, 13, 14},
                                           RewardCase{"OneBelowTheLimit", 28, 29, 30},
                                           RewardCase{"AtTheLimit", 29, 29, 0}, RewardCase{"AllOpen", 30, 30, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(MainMenu, TheLevelMapsVideoOfferUnlocksTheNextLevelOnlyForItsOwnVideo) {
  MenuWorld w;
  SavedProgress(w.store).SetLevelsUnlocked(3);
  SavedProgress(w.store).SetPlayerPosition(3);
  EnterOnGarage(w);
  MainMenuStatics::currentLevel = 2;  // the map opens on level 3, the highest unlocked
  w.menu().CarSelectPanel_To_TrackSelection();
  // The wait doubles as a check, because TimeUntil returns -1 when the map never opens.
  ASSERT_GT(w.TimeUntil([&] { return w.Shown("RivalSelection"); }, 6), 0);

  w.manager->RewardedAdCompletedCallback();  // a stray completion: nothing asked for it
  EXPECT_EQ(SavedProgress(w.store).LevelsUnlocked(), 3);

  // Takes the video away, so the U key asks for an ad that cannot be shown; the completion after
  // it must not count as an answer to that request.
  w.ads.script.engineRewardedReady = false;
  w.Tap(sl::Key::U);  // no video to show: nothing to wait for
  w.manager->RewardedAdCompletedCallback();
  EXPECT_EQ(SavedProgress(w.store).LevelsUnlocked(), 3);

  w.ads.script.engineRewardedReady = true;
  w.Tap(sl::Key::U);
  // The last call made to the ad script is the show itself, so the unlock now waits for this
  // video.
  EXPECT_EQ(w.ads.script.calls.back(), "engine.show rewardedVideo");
  // The test calls the completion itself. It is accepted this time because a shown video is
  // pending, and it uses that up, so the same call a few lines on unlocks nothing.
  w.manager->RewardedAdCompletedCallback();
  EXPECT_EQ(SavedProgress(w.store).LevelsUnlocked(), 4);
  w.manager->RewardedAdCompletedCallback();  // once per video
  EXPECT_EQ(SavedProgress(w.store).LevelsUnlocked(), 4);

  // The map moves on to the level paid for, and it can be played at once.
  w.RunFor(2);
  ASSERT_NE(selectOpponent::instance.Get(), nullptr);
  // The map counts levels from 1, so this is the level just unlocked.
  EXPECT_EQ(selectOpponent::instance->current, 4);
  sl::Button* play = w.menu().leaderBoards->selectLeader.Get();
  ASSERT_NE(play, nullptr);
  EXPECT_TRUE(play->interactable);
  // Each grid has its own set of locks, so all of them have to follow the unlock.
  for (const auto& grid : w.menu().levelGrids) {
    // Locks are indexed from 0: entry 3 belongs to level 4 and must be gone, entry 4 belongs to
    // level 5 and must still show. Five entries are needed to look at both.
    ASSERT_GE(grid->Levels_Lock.size(), 5u);
    EXPECT_FALSE(grid->Levels_Lock[3]->ActiveSelf()) << "level 4 still shows its lock";
    EXPECT_TRUE(grid->Levels_Lock[4]->ActiveSelf());
  }
}

struct AddressCase {
  const char* name;
  std::string privacy, store;
  // A member pointer lets one test body drive PrivacyPolicy, More and Rate alike.
  void (MainMenuController::*operation)();
  // Empty when the address must be refused; the test then looks for the refusal in the log
  // instead.
  std::vector<std::string> opened;
  const char* event;
  friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
};

class MenuAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(MenuAddresses, OnlyWebAddressesReachTheOpener) {
  const AddressCase& c = GetParam();
  MenuWorld w;
  EnterOnGarage(w);
  // Set after Enter, so these replace the links the menu was given from the content.
  w.menu().Privacy_Link = c.privacy;
  w.menu().Store_Link = c.store;
  (w.menu().*c.operation)();
  EXPECT_EQ(w.opened, c.opened);
  if (c.opened.empty()) {
    EXPECT_TRUE(w.log.ContainsFragment("OpenAddress: refused"));
  }
  // The event records the click, so it is sent even when the address is refused.
  EXPECT_EQ(w.Events(), (std::vector<std::string>{c.event}));
}

// Addresses starting with http or https pass; the file and javascript ones are stopped. Rate gets
// by with both links empty, since its address comes from the store address and app id of the
// content.
INSTANTIATE_TEST_SUITE_P(
    MainMenu, MenuAddresses,
    ::testing::Values(
        AddressCase{"Privacy",
                    "https://example.org/privacy",
                    "",
                    &MainMenuController::PrivacyPolicy,
                    {"https://example.org/privacy"},
                    "MainMenu:PrivacyPolicy"},
        AddressCase{"PrivacyAsAFile",
                    "file:///etc/passwd",
                    "",
                    &MainMenuController::PrivacyPolicy,
                    {},
                    "MainMenu:PrivacyPolicy"},
        AddressCase{"More",
                    "",
                    "http://example.org/games",
                    &MainMenuController::More,
                    {"http://example.org/games"},
                    "MainMenu:MoreClicked"},
        AddressCase{"MoreAsACommand", "", "javascript:alert(1)", &MainMenuController::More, {}, "MainMenu:MoreClicked"},
        AddressCase{"Rate",
                    "",
                    "",
                    &MainMenuController::Rate,
                    {"https://store.example.com/store/apps/details?id=com.example.drag%20race"},
                    "MainMenu:Rateclicked"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MainMenu, TutorialCountsTheStartAndLoadsItsSceneUnderTheLoadingOverlay) {
  MenuWorld w;
  MainMenuStatics::isSecondLoad = true;
  w.Enter();
  w.RunFor(1.5);
  // Any level but 0 would do: it only has to be recognisable after the scene change.
  GameManager::CurrentLevelNo = 7;
  w.Tap(sl::Key::T);
  // A tutorial launch counts towards the rating pop-up like a race start, and already at the key
  // press.
  EXPECT_EQ(GameManager::RatePopUpCounter, 1);
  EXPECT_TRUE(w.Shown("loading")) << "the overlay covers the background load";
  w.RunFor(0.5);
  EXPECT_EQ(w.engine().ActiveSceneName(), kTutorialScene);
  EXPECT_EQ(GameManager::CurrentLevelNo, 7) << "the tutorial launch leaves the level alone";
}

// A new player's first Play asks once: the tutorial, or on to the garage. Either answer is kept.
TEST(MainMenu, ANewPlayersFirstPlayOffersTheTutorialOnce) {
  struct Case {
    const char* name;
    sl::Key answer;
    const char* sceneAfter;
  };
  // Each answer gets its own MenuWorld and with it an empty store, so the second case is a new
  // player again.
  for (const Case c : {Case{"take it", sl::Key::T, "10"}, Case{"skip it", sl::Key::S, "Menu"}}) {
    SCOPED_TRACE(c.name);
    MenuWorld w;
    MainMenuStatics::isSecondLoad = true;
    w.Enter();
    w.RunFor(1.5);
    w.Tap(sl::Key::Return);
    ASSERT_TRUE(w.Shown("TutorialOffer"));
    EXPECT_EQ(w.menu().RunningSequences("Co_MainMenu_To_CarSelection"), 0) << "nothing moves before the answer";
    w.Tap(sl::Key::Return);
    EXPECT_EQ(w.menu().RunningSequences("Co_MainMenu_To_CarSelection"), 0) << "Return does not answer it";
    w.Tap(c.answer);
    EXPECT_FALSE(w.Shown("TutorialOffer"));
    // Written for both answers; this key is what keeps the offer from coming back.
    EXPECT_EQ(SavedProgress(w.store).GetInt(keys::TutorialOffered, 0), 1);
    // Long enough for either way: the scene load, or the five seconds to the garage.
    w.RunFor(6);
    EXPECT_EQ(w.engine().ActiveSceneName(), c.sceneAfter);
    // Only the player who skipped is still in the menu and can press Play again.
    if (c.answer == sl::Key::S) {
      EXPECT_TRUE(w.Shown("CarSelectPanel"));
      // Back on the main panel, Play goes straight on.
      w.menu().CarSelectPanel_To_MainMenu();
      w.RunFor(6);
      ASSERT_TRUE(w.Shown("MMPanel"));
      w.Tap(sl::Key::Return);
      EXPECT_FALSE(w.Shown("TutorialOffer"));
      EXPECT_EQ(w.menu().RunningSequences("Co_MainMenu_To_CarSelection"), 1);
    }
  }
}

TEST(MainMenu, APlayerWhoCompletedTheTutorialIsNotOfferedIt) {
  MenuWorld w;
  // TutorialOffered stays unset here, so having completed the tutorial is enough by itself to hold
  // the offer back.
  SavedProgress(w.store).SetTutorialDone();
  MainMenuStatics::isSecondLoad = true;
  w.Enter();
  w.RunFor(1.5);
  w.Tap(sl::Key::Return);
  EXPECT_FALSE(w.Shown("TutorialOffer"));
  EXPECT_EQ(w.menu().RunningSequences("Co_MainMenu_To_CarSelection"), 1);
}

TEST(MainMenu, ExitButtonOpensThePromptAndLogsTheScene) {
  MenuWorld w;
  MainMenuStatics::isSecondLoad = true;
  w.Enter();
  w.RunFor(1.5);
  // Drops what the opening sent, leaving the Exit click as the only event.
  w.Events();
  w.Tap(sl::Key::Q);
  EXPECT_TRUE(exit::instanc->exitcall);
  EXPECT_TRUE(w.Shown("ExitPanel"));
  EXPECT_EQ(w.Events(), (std::vector<std::string>{"level:MenuExit"}));
}

TEST(MainMenu, FirstStartShowsTheMainPanelAtOnceLaterStartsOnlyAfterTheOpening) {
  MenuWorld w;
  w.Enter();
  EXPECT_TRUE(w.Shown("MMPanel")) << "first start of all";
  // Entering the menu writes the key itself, so only a store without it counts as the first start.
  EXPECT_EQ(SavedProgress(w.store).GetInt(keys::OneTime), 1);
  EXPECT_EQ(w.Events().front(), "In:MainMenu");

  MenuWorld later;
  // The second world has a store of its own, so the key is written by hand. Building that world
  // also reset the statics both share, which is why the first one is not used again.
  SavedProgress(later.store).SetInt(keys::OneTime, 1);
  later.Enter();
  EXPECT_FALSE(later.Shown("MMPanel"));
  const double t = later.TimeUntil([&] { return later.Shown("MMPanel"); }, 6);
  // The second-load flag is clear, so this is the full opening of 4 s.
  EXPECT_NEAR(t, 4.0, 2 * MenuWorld::kFrame);
}

TEST(MainMenu, CoinReadOutsShowTheBalance) {
  MenuWorld w;
  SavedProgress(w.store).SetCoins(1234);
  EnterOnGarage(w);
  // The fields are object references, so each is checked for a target before its text is read.
  for (const auto* t : {&w.menu()._txt_Coins, &w.menu()._txt_Coins1, &w.menu()._txt_Coins2}) {
    ASSERT_TRUE(t->Get());
    EXPECT_EQ((*t)->text, "1234");
  }
}

TEST(MainMenu, FreshInstallGoesFromTheMainPanelThroughGarageAndMapToARace) {
  MenuWorld w;
  w.Enter();
  // Past the full four-second opening, which also runs on a first start.
  w.RunFor(4.5);
  ASSERT_TRUE(w.Shown("MMPanel"));
  w.Tap(sl::Key::Return);
  ASSERT_TRUE(w.Shown("TutorialOffer")) << "a new player is offered the tutorial first";
  w.Tap(sl::Key::S);
  ASSERT_GT(w.TimeUntil([&] { return w.Shown("CarSelectPanel"); }, 6), 0);

  Car_Selection& garage = *Car_Selection::instance.Get();
  EXPECT_EQ(garage.CurretIndex, 0);
  EXPECT_FALSE(garage.isLocked);
  w.Tap(sl::Key::RightArrow);
  w.RunFor(0.5);
  EXPECT_EQ(garage.CurretIndex, 1);
  EXPECT_TRUE(garage.isLocked);
  // Read from the shipped content, so a changed price does not break the test.
  const int price = testing::ShippedContent()->cars.at(1).price;
  sl::Transform* priceLabel = garage.SelectCar_Btn->transform.Find("Price");
  ASSERT_TRUE(priceLabel);
  EXPECT_TRUE(priceLabel->gameObject.ActiveInHierarchy());
  EXPECT_EQ(priceLabel->gameObject.GetComponent<sl::Text>()->text, std::to_string(price));
  w.Tap(sl::Key::LeftArrow);
  w.RunFor(0.5);
  // The way on starts from the first car, which is not locked; the race at the end must carry its
  // index 0.
  ASSERT_EQ(garage.CurretIndex, 0);

  w.Tap(sl::Key::Return);
  const double toMap = w.TimeUntil([&] { return w.Shown("RivalSelection"); }, 6);
  // Tap has already run a frame past the press when the timing starts, hence one frame more of
  // tolerance than elsewhere.
  EXPECT_NEAR(toMap, 4.0, 3 * MenuWorld::kFrame);
  EXPECT_TRUE(w.Shown("RivalsEnvironment"));
  // The rivals' surroundings replace the main camera's view while the map is open; the back button
  // test checks that it returns.
  EXPECT_FALSE(w.Shown("Main Camera"));
  EXPECT_FALSE(w.Shown("CarSelectPanel"));
  w.RunFor(1);
  EXPECT_EQ(selectOpponent::instance->current, 1);
  New_LeaderBoard& rivals = *w.menu().leaderBoards.Get();
  EXPECT_TRUE(rivals.selectLeader->interactable);

  // Clears the events of the walk so far, so the last check sees only the race start.
  w.Events();
  w.Tap(sl::Key::Return);
  ASSERT_GT(w.TimeUntil([&] { return w.engine().ActiveSceneName() == kGameplayScene; }, 6), 0);
  EXPECT_EQ(GameManager::CurrentLevelNo, 1);
  EXPECT_EQ(GameManager::Car_Index, 0);
  EXPECT_EQ(w.Events(), (std::vector<std::string>{"MainMenu:StartGamePlayclicked", "LevelProgression/Started=Level1"}));
}

TEST(MainMenu, BackButtonsReturnFromTheMapToTheGarageAndFromTheGarageToTheMainPanel) {
  MenuWorld w;
  EnterOnGarage(w);
  w.menu().CarSelectPanel_To_TrackSelection();
  ASSERT_GT(w.TimeUntil([&] { return w.Shown("RivalSelection"); }, 6), 0);
  w.Tap(sl::Key::B);
  const double toGarage = w.TimeUntil([&] { return w.Shown("CarSelectPanel"); }, 3);
  // The way back is much shorter than the four seconds it takes to reach the map.
  EXPECT_NEAR(toGarage, 1.0, 3 * MenuWorld::kFrame);
  EXPECT_FALSE(w.Shown("RivalSelection"));
  EXPECT_TRUE(w.Shown("Main Camera"));
  w.RunFor(0.5);
  w.Tap(sl::Key::B);
  const double toMain = w.TimeUntil([&] { return w.Shown("MMPanel"); }, 3);
  EXPECT_NEAR(toMain, 1.0, 3 * MenuWorld::kFrame);
  EXPECT_FALSE(w.Shown("CarSelectPanel"));
}

}  // namespace
}  // namespace game
