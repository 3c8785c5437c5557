/*
 * Runs the menu's flow: button handlers start named sequences, which toggle the fade, swap panels
 * while it covers them, and request ads and send analytics at fixed points. Choices that must
 * outlive the scene go into GameManager's statics, the inherited menu statics or SavedProgress,
 * and the race scene is loaded only after the level is stored there. The store, the ad manager and
 * analytics are each checked before use, so the menu keeps working without them.
 * RewardedLevelUnlock sits beside the controller and calls its RewardComplete when a requested
 * video finishes.
 */
#include "menu/main_menu_controller.h"

// Sections: creation · entry · transitions · race start · other buttons · ads ·
// rating pop-up · rewarded unlock · the video offer · helpers.

#include <string>
#include <utility>

#include "game_data/settings.h"
#include "menu/scene_loading.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/ui.h"
#include "progression/level_map/level_map.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "services/ads_manager.h"
#include "services/analytics.h"

namespace game {

namespace {

void SetActive(const sl::Ref<sl::GameObject>& object, bool active) {
  if (sl::GameObject* o = object.Get()) o->SetActive(active);
}

// Null when no ad manager exists; callers test the result before they use it.
AdsManager* Ads() { return AdsManager::Instance.Get(); }

}  // namespace

// ---------------------------------------------------------------- creation

void MainMenuController::OnEnable() {
  MMC = this;
  UpdateCoins();
}

// OneTime is persisted: the first start on a save shows the main panel and sets the key, and each
// later start hides the panel. Without a store the method returns early and the panel keeps the
// state the scene gave it.
void MainMenuController::Start() {
  Send(analytics::kInMainMenu);
  sl::Store* store = GetEngine().GetStore();
  if (!store) return;
  SavedProgress progress(*store);
  if (progress.GetInt(keys::DidBoth) == 1) SetActive(MMPanel, true);  // the test below decides
  if (progress.GetInt(keys::OneTime) == 1) {
    SetActive(MMPanel, false);
  } else {
    SetActive(MMPanel, true);
    progress.SetInt(keys::OneTime, 1);
  }
}

void MainMenuController::UpdateCoins() {
  sl::Store* store = GetEngine().GetStore();
  SetCoinTexts(std::to_string(store ? SavedProgress(*store).Coins() : 0));
}

void MainMenuController::SetCoinTexts(const std::string& text) {
  for (const sl::Ref<sl::Text>* t : {&_txt_Coins, &_txt_Coins1, &_txt_Coins2})
    if (sl::Text* coins = t->Get()) coins->text = text;
}

// ---------------------------------------------------------------- entry

void MainMenuController::Start_MainMenu() {
  GetEngine().SetResolution(1024, 576, true);
  sl::Store* store = GetEngine().GetStore();
  // RewardComplete compares this copy with the last level, so it must be read before a reward is
  // handled. Without a store it is 1, the same as the field's default.
  LevelsUnlocked = store ? SavedProgress(*store).LevelsUnlocked() : 1;
}

void MainMenuController::CallMainMenuAd() { StartSequence("MainMenuAd", MainMenuAd()); }

// ---------------------------------------------------------------- transitions

void MainMenuController::Play() {
  sl::Engine& e = GetEngine();
  sl::Store* store = e.GetStore();
  // Without a store nobody counts as new, since the answer could not be remembered, and Play goes
  // straight to the garage. When the offer is shown, the transition waits until TakeTutorialOffer
  // or SkipTutorialOffer is called.
  const bool newPlayer =
      store && !SavedProgress(*store).TutorialDone() && SavedProgress(*store).GetInt(keys::TutorialOffered, 0) == 0;
  if (newPlayer && tutorialOffer && e.HasScene(kTutorialScene)) {
    SetActive(tutorialOffer, true);
    return;
  }
  MainMenu_To_CarSelection();
}

namespace {

// Once TutorialOffered is 1, Play's newPlayer test fails, even if the player took the tutorial and
// never finished it.
void AnswerTutorialOffer(sl::Engine& e, const sl::Ref<sl::GameObject>& offer) {
  if (sl::Store* store = e.GetStore()) SavedProgress(*store).SetInt(keys::TutorialOffered, 1);
  if (sl::GameObject* o = offer.Get()) o->SetActive(false);
}

}  // namespace

void MainMenuController::TakeTutorialOffer() {
  AnswerTutorialOffer(GetEngine(), tutorialOffer);
  Tutorial();
}

void MainMenuController::SkipTutorialOffer() {
  AnswerTutorialOffer(GetEngine(), tutorialOffer);
  MainMenu_To_CarSelection();
}

void MainMenuController::MainMenu_To_CarSelection() {
  StartSequence("Co_MainMenu_To_CarSelection", Co_MainMenu_To_CarSelection());
}

void MainMenuController::CarSelectPanel_To_MainMenu() {
  StartSequence("Co_CarSelectPanel_To_MainMenu", Co_CarSelectPanel_To_MainMenu());
}

void MainMenuController::CarSelectPanel_To_TrackSelection() {
  StartSequence("Co_CarSelectPanel_To_TrackSelection", Co_CarSelectPanel_To_TrackSelection());
}

void MainMenuController::TrackSelection_To_CarSelectPanel() {
  StartSequence("Co_TrackSelection_To_CarSelectPanel", Co_TrackSelection_To_CarSelectPanel());
}

// The fade toggles at 1, 2, 4 and 5 game seconds: the first pair puts the loading overlay in place
// of the main panel, the second puts the garage in place of the overlay. The first second leaves
// the main panel in view.
sl::Sequence MainMenuController::Co_MainMenu_To_CarSelection() {
  // The button lock runs as its own sequence because it counts real time. At normal time scale its
  // 5 seconds match the 5 this transition takes, so Play cannot be pressed again halfway.
  StartSequence("PlayButtonInteractivity", PlayButtonInteractivity());
  co_await sl::Wait(1);
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(MMPanel, false);
  SetActive(loading, true);
  FadeToggle();
  co_await sl::Wait(1);
  // Requested while the loading overlay is up, a second after the fade was toggled to reveal it,
  // so the interstitial does not interrupt the main panel or the garage.
  StartSequence("loading1Ad", loading1Ad());
  Send(analytics::kMainMenuPlayClicked);
  co_await sl::Wait(1);
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(loading, false);
  SetActive(CarSelectPanel, true);
  SetActive(CarsSelectionEnvironment, true);
  FadeToggle();
}

sl::Sequence MainMenuController::PlayButtonInteractivity() {
  sl::Button* play = MMItems.size() > 1 ? MMItems[1].Get() : nullptr;
  if (play) play->interactable = false;
  co_await sl::WaitRealtime(kPlayLockSeconds);
  // The button is looked up again instead of reusing the pointer from before the wait, because the
  // list or the button may have changed or gone during those seconds.
  if (sl::Button* again = MMItems.size() > 1 ? MMItems[1].Get() : nullptr) again->interactable = true;
}

sl::Sequence MainMenuController::Co_CarSelectPanel_To_MainMenu() {
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(MMPanel, true);
  SetActive(CarSelectPanel, false);
  SetActive(CarsSelectionEnvironment, false);
  FadeToggle();
  co_await sl::Wait(1);
}

// The fade toggles at 0, 1, 3 and 4 game seconds, with the loading overlay shown between the two
// pairs. Whatever is switched here must be switched back in Co_TrackSelection_To_CarSelectPanel,
// mainCamera included, since no variable records which view is showing.
sl::Sequence MainMenuController::Co_CarSelectPanel_To_TrackSelection() {
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(CarSelectPanel, false);
  SetActive(CarsSelectionEnvironment, false);
  SetActive(loading, true);
  FadeToggle();
  co_await sl::Wait(2);
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(loading, false);
  SetActive(RivalSelection, true);
  SetActive(RivalsEnvironment, true);
  SetActive(mainCamera, false);
  FadeToggle();
}

// The way back needs no loading overlay, so one pair of toggles a second apart is enough.
sl::Sequence MainMenuController::Co_TrackSelection_To_CarSelectPanel() {
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(CarSelectPanel, true);
  SetActive(CarsSelectionEnvironment, true);
  SetActive(RivalSelection, false);
  SetActive(RivalsEnvironment, false);
  SetActive(mainCamera, true);
  FadeToggle();
}

// ---------------------------------------------------------------- race start

void MainMenuController::TrackSelection_To_GamePlay(int levelIndex) {
  GameManager::RatePopUpCounter += 1;
  // The static is set at once, before the transition runs, while GameManager::CurrentLevelNo
  // follows only just before the scene load.
  currentLevel = levelIndex;
  StartSequence("Co_TrackSelection_To_GamePlay", Co_TrackSelection_To_GamePlay(levelIndex));
}

// The overlay shown here is not hidden again: it stays up while the race scene loads in the
// background, about 3 game seconds after the press.
sl::Sequence MainMenuController::Co_TrackSelection_To_GamePlay(int levelIndex) {
  GameManager::Enemy_Index = levelIndex;
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(RivalSelection, false);
  SetActive(loading, true);
  FadeToggle();
  co_await sl::Wait(1);
  StartSequence("loading2Ad", loading2Ad());
  co_await sl::Wait(1);
  Send(analytics::kMainMenuStartGamePlayclicked);
  sl::debug::Log("Setting ccurrent level no : " + std::to_string(levelIndex));
  // Must be set before the load. Every level uses the same scene, so this number tells the race
  // which one to run: level 7 loads build index 1 with CurrentLevelNo at 7.
  GameManager::CurrentLevelNo = levelIndex;
  GetEngine().LoadSceneAsync(kGameplayBuildIndex);
  if (Analytics* a = Analytics::Of(GetEngine()))
    a->SendProgression(analytics::ProgressionStep::Started, GameManager::Enemy_Index);
}

// ---------------------------------------------------------------- other buttons

void MainMenuController::Tutorial() {
  GameManager::RatePopUpCounter += 1;
  sl::Engine& e = GetEngine();
  e.LoadSceneAsync(kTutorialScene);  // refused, with the engine's log line, while the build lacks it
  // Without the scene nothing would ever take the overlay away again.
  if (e.HasScene(kTutorialScene)) SetActive(loading, true);
}

// The prompt is optional, but the event is sent either way and carries the name of the active
// scene.
void MainMenuController::ExitFromMain() {
  if (exit* prompt = exit::instanc.Get()) prompt->Exit();
  Send(analytics::MenuExit(GetEngine().ActiveSceneName()));
}

void MainMenuController::More() {
  Open(Store_Link);
  Send(analytics::kMainMenuMoreClicked);
}

void MainMenuController::Rate() {
  Open(AppDetailsAddress(storeAddress, Rate_Link));
  Send(analytics::kMainMenuRateclicked);
}

void MainMenuController::PrivacyPolicy() {
  Open(Privacy_Link);
  Send(analytics::kMainMenuPrivacyPolicy);
}

void MainMenuController::ShowAd() { Send(analytics::kLevelMainMenuAd); }

// ---------------------------------------------------------------- ads

sl::Sequence MainMenuController::MainMenuAd() {
  sl::debug::Log("Main MEnu");
  co_await sl::Wait(0);
  if (AdsManager* ads = Ads()) ads->ShowInterstitial(kAdLoading1);
}

// Wait(0) puts the request off to the next frame. The log line is written even when there is no ad
// manager.
sl::Sequence MainMenuController::loading1Ad() {
  co_await sl::Wait(0);
  if (AdsManager* ads = Ads()) {
    ads->ShowInterstitial(kAdLoading1);
    ads->HideBanner();
  }
  sl::debug::Log("Loading 1");
}

// Works like loading1Ad with the second placement and also hides the big banner. It is started a
// game second before the race scene begins to load.
sl::Sequence MainMenuController::loading2Ad() {
  co_await sl::Wait(0);
  if (AdsManager* ads = Ads()) {
    ads->ShowInterstitial(kAdLoading2);
    ads->HideBanner();
    ads->HideBigBanner();
  }
  sl::debug::Log("Loading 2");
}

// ---------------------------------------------------------------- rating pop-up

void MainMenuController::Rate_Pop_Checker() {
  // The test is for exactly 3, so counts of 1 and 2 return with the counter untouched. A refusal
  // also returns here and leaves the count as it is.
  if (GameManager::RatePopUpCounter != 3 || GameManager::DontShowPop) return;
  // Reset before the RateClicked test, so the count starts again for a player who has already
  // rated too. Without a store that test is passed over and the pop-up is shown.
  GameManager::RatePopUpCounter = 0;
  sl::Store* store = GetEngine().GetStore();
  if (store && SavedProgress(*store).GetInt(keys::RateClicked, 0) == 1) return;
  SetActive(RatePanel, true);  // the root of a pop-up closed before in this run
  if (sl::PanelTween* popUp = RatePopUp.Get()) popUp->Play();
}

void MainMenuController::RatePanel_Close() { StartSequence("_RatePanelClose", _RatePanelClose()); }

void MainMenuController::RatePanel_NotNow() {
  // Rate_Pop_Checker tests this static, so it silences the pop-up across menu visits without
  // marking the player as having rated.
  GameManager::DontShowPop = true;
  StartSequence("_RatePanelClose", _RatePanelClose());
}

void MainMenuController::_RatePanelRate() {
  if (sl::Store* store = GetEngine().GetStore()) SavedProgress(*store).SetInt(keys::RateClicked, 1);
  StartSequence("_RatePanelClose", _RatePanelClose());
  // Hides the pop-up at once instead of after the closing wait; the same call at the end of
  // _RatePanelClose then changes nothing.
  SetActive(RatePanel, false);
  Open(AppDetailsAddress(storeAddress, Rate_Link));
}

// The same Play() that opened the box sends it away. The root is switched off only after the wait,
// because doing it at once would cut the movement short.
sl::Sequence MainMenuController::_RatePanelClose() {
  if (sl::PanelTween* popUp = RatePopUp.Get()) popUp->Play();
  co_await sl::Wait(0.75f);
  SetActive(RatePanel, false);
}

// ---------------------------------------------------------------- rewarded unlock

void MainMenuController::RewardComplete() {
  Send(analytics::kLevelMainMenuRewardedVideoComplete);
  // The size is converted to int before the subtraction, so an empty list gives -1 and the method
  // returns below instead of wrapping to a huge number.
  const int last = static_cast<int>(allLevels.size()) - 1;
  sl::debug::Log(std::to_string(LevelsUnlocked) + " = " + std::to_string(last));
  // LevelsUnlocked works as the highest open index in allLevels. With 30 buttons last is 29, and a
  // value of 29 already opens indexes 0 to 29, so nothing is left to unlock.
  if (LevelsUnlocked >= last) return;
  if (sl::Store* store = GetEngine().GetStore()) {
    SavedProgress progress(*store);
    // The increase starts from the stored value, not from the LevelsUnlocked copy, and the copy is
    // then refreshed by reading the store back.
    const int before = progress.LevelsUnlocked();
    sl::debug::Log("RewardComplete" + std::to_string(before));
    progress.SetLevelsUnlocked(before + 1);
    const int after = progress.LevelsUnlocked();
    sl::debug::Log("afterRewardComplete" + std::to_string(after));
    LevelsUnlocked = after;
    // The level the video paid for must be playable: the play button reads "Player_Position",
    // which otherwise moves only with a win, so it follows "LevelsUnlocked" here as it does there.
    progress.SetPlayerPosition(after);
  }
  // The views are updated after the save, so whatever they read from the store already includes
  // the new level. Without a store they are still refreshed, but LevelsUnlocked stays as it was.
  if (New_LeaderBoard* rivals = leaderBoards.Get()) rivals->openRivals();
  for (const sl::Ref<LevelChecker>& grid : levelGrids)
    if (LevelChecker* g = grid.Get()) g->Refresh();
  if (SliderMenu* slider = Sm.Get()) slider->NextButton();
  // The upper bound is inclusive: going from 3 to 4 makes indexes 0 to 4, which are levels 1 to 5,
  // pressable. The second condition stops at the end of the list.
  for (int i = 0; i <= LevelsUnlocked && i < static_cast<int>(allLevels.size()); ++i)
    if (sl::Button* b = allLevels[static_cast<std::size_t>(i)].Get()) b->interactable = true;
}

// ---------------------------------------------------------------- the video offer

void RewardedLevelUnlock::WatchVideoToUnlock() {
  AdsManager* ads = Ads();
  // Drops any earlier request that never completed, so it cannot be rewarded later if this one
  // fails.
  awaitingReward_ = false;
  if (!ads) return;
  // The ad manager outlives the scene: listen only while this offer lives.
  if (rewardSource_.Get() != ads) {
    // The listener holds a Ref and not a raw this, so a call arriving after the offer is gone
    // finds null and returns. It is added once for each ad manager, and repeated presses reuse it;
    // a second listener would be left behind when only the last id is removed.
    const sl::Ref<RewardedLevelUnlock> self = this;
    rewardListener_ = ads->onRewardedVideoCompleted.AddListener([self] {
      RewardedLevelUnlock* offer = self.Get();
      if (!offer || !offer->awaitingReward_) return;
      // Cleared before the reward is given, so one request unlocks at most one level however often
      // the event fires.
      offer->awaitingReward_ = false;
      // The event carries no placement, so it is read from the manager: a video that finished for
      // another placement gives no level, though it still ends the wait.
      const AdsManager* source = offer->rewardSource_.Get();
      if (source && source->rewardedPlacement == kRewardedPlacement)
        if (MainMenuController* m = offer->menu.Get()) m->RewardComplete();
    });
    rewardSource_ = ads;
  }
  // The flag takes the call's result, so a video that could not be shown leaves it false. It is
  // set only when the call returns, so a completion counts only if it arrives after that.
  awaitingReward_ = ads->ShowRewardedVideo(kRewardedPlacement);
}

// The manager can outlive this offer, so the listener is taken off here. If no video was ever
// requested, or the manager is gone, the reference is null and there is nothing to remove.
void RewardedLevelUnlock::OnDestroy() {
  if (AdsManager* ads = rewardSource_.Get()) ads->onRewardedVideoCompleted.RemoveListener(rewardListener_);
}

// ---------------------------------------------------------------- helpers

void MainMenuController::FadeToggle() {
  // Flips the fade from whatever state it is in. A transition therefore needs an even number of
  // calls; an odd number would leave the fade inverted for the next one.
  if (sl::PanelTween* fade = FadePanel.Get()) fade->Play();
}

void MainMenuController::Open(const std::string& address) { GetEngine().OpenAddress(address); }

void MainMenuController::Send(std::string_view event) {
  // Without an analytics service the event is dropped, so callers need no check of their own.
  if (Analytics* a = Analytics::Of(GetEngine())) a->SendCustom(event);
}

}  // namespace game
