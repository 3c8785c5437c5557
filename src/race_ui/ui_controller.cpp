#include "race_ui/ui_controller.h"

// Sections: creation · race session hand-overs · race buttons · pause and resume · restart ·
// leaving for the menu · leaving the race · helpers.

#include <utility>

#include <fmt/format.h>

#include "game_data/level_table.h"
#include "menu/links/menu_links.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/selectable.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "race/trigger_system.h"
#include "race_ui/retry_timer.h"
#include "services/ads_manager.h"
#include "services/analytics.h"

namespace game {

namespace {

constexpr const char* kMenuScene = "Menu";

void SetActive(const sl::Ref<sl::GameObject>& object, bool active) {
  if (sl::GameObject* o = object.Get()) o->SetActive(active);
}

AdsManager* Ads() { return AdsManager::Instance.Get(); }

// The one-frame deferral of the return-to-garage interstitial. It runs on the ad manager, which
// outlives the gameplay scene: the menu load at the end of this frame ends the controller and
// every sequence on it, so a wait started there would never end and the ad would be lost.
sl::Sequence loading1Ad(sl::Ref<AdsManager> ads) {
  co_await sl::Wait(0);
  if (AdsManager* a = ads.Get()) a->ShowInterstitial(UIController::kAdLoading1);
}

}  // namespace

// ---------------------------------------------------------------- creation

UIController* UIController::Loaded() {
  // Asked several times a frame by whoever drives the interface. The cast is kept for the object
  // it was made for, held by a Ref: a live one is that very object, not a new one at its address.
  static sl::Ref<RaceInterface> castFrom;
  static UIController* castTo = nullptr;
  RaceInterface* ui = UC.Get();
  if (!ui) return nullptr;
  if (castFrom.Get() != ui) {
    castTo = dynamic_cast<UIController*>(ui);
    castFrom = ui;
  }
  return castTo;
}

void UIController::Awake() {
  UC = this;
  GetEngine().SetTimeScale(1);
  sl::debug::Log(std::string(" GameManager._justPlayThisLevel : ") +
                 (GameManager::_justPlayThisLevel ? "True" : "False"));
}

// ---------------------------------------------------------------- race session hand-overs

void UIController::LevelComplete() {
  sl::Store* store = GetEngine().GetStore();
  if (GameManager::_justPlayThisLevel) {
    // A level played through the watch-a-video offer unlocks nothing and leaves the loss streak.
    SetActive(Level_Complete, true);
  } else {
    if (store) {
      SavedProgress progress(*store);
      const int unlocked = progress.LevelsUnlocked();
      if (unlocked == GameManager::CurrentLevelNo && unlocked < LevelTable::kLevelCount) {
        progress.SetLevelsUnlocked(GameManager::CurrentLevelNo + 1);
        const int reached = progress.LevelsUnlocked();
        progress.SetPlayerPosition(reached);
        sl::debug::Log(fmt::format("ye set kardia : {}", reached));
      }
    }
    SetActive(Level_Complete, true);
    if (store) SavedProgress(*store).SetFailureIndex(0);
  }
  endPanelEvent_ = analytics::LevelComplete(GetEngine().ActiveSceneName());
  if (!leaving_) StartSequence("LevelCompleteAd", LevelCompleteAd());
  SendProgression(analytics::ProgressionStep::Completed);
  if (!leaving_) onEndPanelShown.Invoke();
}

sl::Sequence UIController::LevelCompleteAd() {
  if (AdsManager* ads = Ads()) ads->ShowBigBanner(kAdBigBanner);
  co_await sl::WaitRealtime(0.5f);
  if (AdsManager* ads = Ads()) {
    ads->ShowInterstitial(kAdComplete);
    ads->ShowBanner(kAdSmallBanner);
  }
  SendEndPanelEvent();
  sl::debug::Log("Gameplay Ad");
}

void UIController::LevelFail() {
  TriggerSystem::Timer = false;
  SetActive(Level_Fail, true);
  int failures = 1;
  if (sl::Store* store = GetEngine().GetStore()) {
    SavedProgress progress(*store);
    failures = progress.FailureIndex() + 1;
    progress.SetFailureIndex(failures);
  }
  sl::debug::Log(fmt::format("Failure index : {}", failures));
  if (failures < kLossesBeforePenalty) {
    endPanelEvent_ = analytics::LevelFail(GetEngine().ActiveSceneName());
    if (!leaving_) StartSequence("LevelFailedAd", LevelFailedAd());
  } else {
    StartPenalty();
  }
  SendProgression(analytics::ProgressionStep::Failed);
  if (!leaving_) onEndPanelShown.Invoke();
}

void UIController::StartPenalty() {
  restartHeldBack = true;
  if (sl::Button* restart = _btn_RestartFromFail.Get()) restart->interactable = false;
  SetActive(_go_Lifetimer, true);
  LifeTimer::_b_isUserWaitingForLife = true;
  // The timer sits on the timer panel; any other active one in the scene will do.
  LifeTimer* timer = _go_Lifetimer ? _go_Lifetimer->GetComponentInChildren<LifeTimer>() : nullptr;
  if (!timer) timer = GetEngine().FindObjectOfType<LifeTimer>();
  if (!timer) {
    // Without a timer nothing would ever give the restart button back.
    sl::debug::Log("UIController: no retry timer in the scene; the restart is not held back");
    LetTheUserPlayAgain();
    return;
  }
  timer->SetEnabled(true);
  timer->ApplyPenaltyOnFailure();
}

sl::Sequence UIController::LevelFailedAd() {
  if (AdsManager* ads = Ads()) ads->ShowBigBanner(kAdBigBanner);
  co_await sl::WaitRealtime(0.5f);
  // The banner goes first here, after the interstitial on the win panel.
  if (AdsManager* ads = Ads()) {
    ads->ShowBanner(kAdSmallBanner);
    ads->ShowInterstitial(kAdFail);
  }
  SendEndPanelEvent();
  sl::debug::Log("Gameplay Ad");
}

void UIController::LetTheUserPlayAgain() {
  restartHeldBack = false;
  SetActive(_go_Lifetimer, false);
  if (sl::Button* restart = _btn_RestartFromFail.Get()) restart->interactable = true;
}

void UIController::Restrict_() {
  StopSequence("_Wait");
  SetActive(RestrictPrompt, true);
  StartSequence("_Wait", _Wait());
}

sl::Sequence UIController::_Wait() {
  co_await sl::Wait(2);
  SetActive(RestrictPrompt, false);
}

void UIController::RemoveFoucus(sl::GameObject* obj) {
  const sl::GameObject* panel = FocusPanel.Get();
  if (panel && panel->ActiveSelf()) GameManager::RemoveFocus(obj);
}

// ---------------------------------------------------------------- race buttons

void UIController::Btn_LevelStart() { SetActive(Level_Start, false); }

void UIController::Btn_Start_Input() {
  if (GameManager* gm = GM.Get()) gm->Start_Input();
}

void UIController::Btn_GearUp() {
  if (GameManager* gm = GM.Get()) gm->GearUp();
}

void UIController::Btn_GearDown() {
  if (GameManager* gm = GM.Get()) gm->GearDown();
}

void UIController::Btn_Accelerate_Down(sl::GameObject* btn) {
  if (GameManager* gm = GM.Get()) gm->Accelerate_Pressed = true;
  if (btn) btn->transform.SetLocalScale({0.8f, 0.8f, 0.8f});
}

void UIController::Btn_Accelerate_Up(sl::GameObject* btn) {
  if (GameManager* gm = GM.Get()) gm->Accelerate_Pressed = false;
  if (btn) btn->transform.SetLocalScale({1, 1, 1});
}

// ---------------------------------------------------------------- pause and resume

void UIController::Pause_Btn() {
  // Under the loading overlay of a restart the pause would stop its wait and bring up the pause
  // ads for a race that is going away.
  if (leaving_) return;
  SetActive(Meter, false);
  StartSequence("PauseAd", PauseAd());
  GetEngine().SetAudioVolume(0);
  SetActive(InGame, false);
  SetActive(Btn_Pause, false);
  // A tutorial hint freezes the race too: the resume must give its freeze back, not run the
  // race on under the hint.
  timeScaleAtPause_ = GetEngine().TimeScale();
  GetEngine().SetTimeScale(0);
  // The hint and its lifted controls go with the rest of the race's interface, and its button
  // cannot end the freeze behind the pause panel.
  sl::GameObject* focus = FocusPanel.Get();
  hintAtPause_ = focus && focus->ActiveSelf();
  SetActive(FocusPanel, false);
  SetActive(Level_Pause, true);
  SendCustom(analytics::PauseClicked(GetEngine().ActiveSceneName()));
}

sl::Sequence UIController::PauseAd() {
  if (AdsManager* ads = Ads()) ads->ShowBigBanner(kAdBigBanner);
  co_await sl::Wait(0);  // a zero wait ends on the next frame even at time scale 0
  if (AdsManager* ads = Ads()) {
    ads->ShowInterstitial(kAdPause);
    ads->ShowBanner(kAdSmallBanner);
  }
}

void UIController::Btn_Resume() {
  if (AdsManager* ads = Ads()) ads->HideBigBanner();
  StartSequence("Co_Resume", Co_Resume());
}

sl::Sequence UIController::Co_Resume() {
  co_await sl::WaitRealtime(0);
  GetEngine().SetTimeScale(timeScaleAtPause_);
  GetEngine().SetAudioVolume(1);
  SetActive(Meter, true);
  SetActive(InGame, true);
  SetActive(Btn_Pause, true);
  if (hintAtPause_) SetActive(FocusPanel, true);
  SetActive(Level_Pause, false);
  if (AdsManager* ads = Ads()) {
    ads->HideBanner();
    ads->HideBigBanner();
  }
}

// ---------------------------------------------------------------- restart

void UIController::Btn_Restart() {
  if (leaving_) return;
  LeaveRace();
  if (restartHeldBack) {
    // The retry wait is on: a second loss in a row just handed over starts it, and a full
    // hand-over would have left this restart button unusable until it is served.
    leaving_ = false;
    sl::debug::Log("Restart refused: the retry wait is on");
    return;
  }
  if (AdsManager* ads = Ads()) ads->HideBigBanner();
  TriggerSystem::Timer = false;
  GameManager::Reset();
  GetEngine().SetTimeScale(1);
  // A restart from the pause panel would otherwise carry the pause's silence into every later
  // scene: the master volume outlives scene loads.
  GetEngine().SetAudioVolume(1);
  StartSequence("_WaitRestart", _WaitRestart());
  SendCustom(analytics::RestartClicked(GetEngine().ActiveSceneName()));
  if (AdsManager* ads = Ads()) ads->HideBanner();
  SendProgression(analytics::ProgressionStep::Restart);
}

sl::Sequence UIController::_WaitRestart() {
  SetActive(Level_Load, true);
  co_await sl::Wait(3);
  GetEngine().LoadScene(GetEngine().ActiveSceneName());
}

// ---------------------------------------------------------------- leaving for the menu

void UIController::LoadNextLevel() {
  if (leaving_) return;
  LeaveRace();
  if (AdsManager* ads = Ads()) ads->HideBigBanner();
  if (GameManager::CurrentLevelNo == LevelTable::kLevelCount)
    StartSequence("GameFinishLoading", GameFinishLoading());
  else
    StartSequence("Loading", Loading());
  // No tutorial variant of this one.
  SendCustom(analytics::LoadNextLevel(GetEngine().ActiveSceneName()));
  if (AdsManager* ads = Ads()) ads->HideBanner();
  SendProgression(analytics::ProgressionStep::Next);
}

void UIController::ToggleFade(bool setUp) {
  sl::GameObject* panel = FadePanel.Get();
  auto* tween = panel ? panel->GetComponent<sl::PanelTween>() : nullptr;
  if (!tween) return;
  if (setUp) {
    tween->unscaled = true;
    tween->duration = 1;
  }
  tween->Play();
}

sl::Sequence UIController::Loading() {
  ToggleFade(true);
  co_await sl::WaitRealtime(1);
  ToggleFade(false);
  SetActive(Level_Load, true);
  if (AdsManager* ads = Ads()) ads->StartSequence("loading1Ad", loading1Ad(ads));
  // The next level is chosen again on the level map: the menu opens on the garage.
  MainMenuStatics::DirectLS = true;
  GetEngine().LoadScene(kMenuScene);
}

sl::Sequence UIController::GameFinishLoading() {
  ToggleFade(true);
  co_await sl::WaitRealtime(1);
  ToggleFade(false);
  SetActive(Level_Load, true);
  // After the last level the menu plays its full first-start opening again.
  MainMenuStatics::isSecondLoad = false;
  co_await sl::WaitRealtime(3);
  GetEngine().LoadScene(kMenuScene);
}

void UIController::GoToMainMenu() {
  if (leaving_) return;
  LeaveRace();
  if (AdsManager* ads = Ads()) ads->HideBigBanner();
  SetActive(Level_Load, true);
  GetEngine().LoadScene(kMenuScene);
  if (AdsManager* ads = Ads()) ads->HideBanner();
  GetEngine().SetTimeScale(1);
  GetEngine().SetAudioVolume(1);  // as for the restart: leaving the pause panel must not stay silent
}

// ---------------------------------------------------------------- leaving the race

GameManager* UIController::Session() const {
  if (GameManager* gm = GM.Get()) return gm;
  return GameManager::GM.Get();
}

void UIController::LeaveRace() {
  leaving_ = true;
  // Buttons on the end panels come up before the race session hands the outcome over: without
  // this a won level would stay locked and a loss would dodge its count and the retry wait.
  if (GameManager* gm = Session()) gm->HandOver();
  // Still waiting, these would bring their banners and interstitials up in the next race.
  StopSequence("LevelCompleteAd");
  StopSequence("LevelFailedAd");
  StopSequence("PauseAd");
  SendEndPanelEvent();
}

void UIController::SendEndPanelEvent() {
  if (endPanelEvent_.empty()) return;
  SendCustom(std::exchange(endPanelEvent_, {}));
}

void UIController::OnDestroy() {
  LeaveRace();
  // The banner views belong to the ad manager, which stays: whatever this race put up goes with it.
  if (AdsManager* ads = Ads()) {
    ads->HideBanner();
    ads->HideBigBanner();
  }
}

void UIController::OnApplicationQuit() { LeaveRace(); }

// ---------------------------------------------------------------- helpers

void UIController::SendCustom(const std::string& event) const {
  if (Analytics* a = Analytics::Of(GetEngine())) a->SendCustom(event);
}

void UIController::SendProgression(analytics::ProgressionStep step) const {
  if (Analytics* a = Analytics::Of(GetEngine())) a->SendProgression(step, GameManager::Enemy_Index);
}

}  // namespace game
