/*
 * Drives a menu by swapping panels behind a full-screen fade. The public button methods only start
 * sequences or open addresses; the timed steps run in the Co_ sequences. Each transition calls
 * FadeToggle an even number of times, because a toggle flips the fade and nothing here records its
 * state. Progress passes to the rest of the game through GameManager's statics and the keys in
 * SavedProgress.
 */
#include "menu/button_controllers.h"

#include "game_data/settings.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/tween/panel_tween.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"

namespace game {

namespace {

// A reference that yields null is skipped, so the remaining steps of a transition still run when a
// scene lacks one panel.
void SetActive(const sl::Ref<sl::GameObject>& object, bool active) {
  if (sl::GameObject* o = object.Get()) o->SetActive(active);
}

}  // namespace

void ButtonControllers::MainMenu_To_CarSelection() {
  StartSequence("Co_MainMenu_To_CarSelection", Co_MainMenu_To_CarSelection());
}
void ButtonControllers::CarSelectPanel_To_MainMenu() {
  StartSequence("Co_CarSelectPanel_To_MainMenu", Co_CarSelectPanel_To_MainMenu());
}
void ButtonControllers::CarSelectPanel_To_TrackSelection() {
  StartSequence("Co_CarSelectPanel_To_TrackSelection", Co_CarSelectPanel_To_TrackSelection());
}
void ButtonControllers::TrackSelection_To_CarSelectPanel() {
  StartSequence("Co_TrackSelection_To_CarSelectPanel", Co_TrackSelection_To_CarSelectPanel());
}
void ButtonControllers::TrackSelection_To_GamePlay(int levelIndex) {
  GameManager::RatePopUpCounter += 1;
  StartSequence("Co_TrackSelection_To_GamePlay", Co_TrackSelection_To_GamePlay(levelIndex));
}

sl::Sequence ButtonControllers::Co_MainMenu_To_CarSelection() {
  if (sl::PanelTween* buttons = MenuButtons.Get()) buttons->Play();
  co_await sl::Wait(1);
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(MainMenuPanel, false);
  SetActive(Loading_1, true);
  FadeToggle();
  // With the tutorial done, the garage appears after 1 + 1 + 5 + 1 = 8 game seconds.
  co_await sl::Wait(kLoadingSeconds);
  sl::Store* store = GetEngine().GetStore();
  // A missing store counts as a tutorial not done, so that case also takes the scene-loading
  // branch.
  if (store && SavedProgress(*store).GetInt(keys::Tutorial, 0) != 0) {
    FadeToggle();
    co_await sl::Wait(1);
    SetActive(Loading_1, false);
    SetActive(CarSelectPanel, true);
    SetActive(Cars, true);
    FadeToggle();
  } else {
    // This path starts a race without passing through TrackSelection_To_GamePlay, so it has to
    // count the start itself.
    GameManager::RatePopUpCounter += 1;
    GetEngine().LoadScene(kFirstRaceScene);
  }
}

sl::Sequence ButtonControllers::Co_CarSelectPanel_To_MainMenu() {
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(MainMenuPanel, true);
  SetActive(CarSelectPanel, false);
  SetActive(Cars, false);
  FadeToggle();
  co_await sl::Wait(1);
}

// Toggles the fade at 0, 1, 6 and 7 seconds: the first pair brings in Loading_2, the second
// replaces it with the track selection.
sl::Sequence ButtonControllers::Co_CarSelectPanel_To_TrackSelection() {
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(CarSelectPanel, false);
  SetActive(Cars, false);
  SetActive(Loading_2, true);
  FadeToggle();
  co_await sl::Wait(kLoadingSeconds);
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(Loading_2, false);
  SetActive(TrackSelectPanel, true);
  FadeToggle();
}

sl::Sequence ButtonControllers::Co_TrackSelection_To_CarSelectPanel() {
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(CarSelectPanel, true);
  SetActive(Cars, true);
  SetActive(TrackSelectPanel, false);
  FadeToggle();
}

// The one number serves twice, as the rival index and as the build index to load: level 3 sets
// Enemy_Index to 3 and asks for scene 3.
sl::Sequence ButtonControllers::Co_TrackSelection_To_GamePlay(int levelIndex) {
  GameManager::Enemy_Index = levelIndex;
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(TrackSelectPanel, false);
  SetActive(Loading_2, true);
  FadeToggle();
  co_await sl::Wait(kLoadingSeconds);
  GetEngine().LoadScene(levelIndex);
}

void ButtonControllers::Policy_Btn() { Open(PrivacyPolicy); }
void ButtonControllers::Moregames() { Open(Store_Link); }

// The click is recorded under the key that MainMenuController::Rate_Pop_Checker reads before it
// offers the pop-up. Without a store the page still opens. Rate_Link must be a bare application
// id, since AppDetailsAddress builds the address around it, whereas PrivacyPolicy and Store_Link
// are opened as they stand.
void ButtonControllers::Rateus() {
  if (sl::Store* store = GetEngine().GetStore()) SavedProgress(*store).SetInt(keys::RateClicked, 1);
  Open(AppDetailsAddress(storeAddress, Rate_Link));
}

void ButtonControllers::_RatePanelRate() {
  if (sl::Store* store = GetEngine().GetStore()) SavedProgress(*store).SetInt(keys::RateClicked, 1);
  StartSequence("_RatePanelClose", _RatePanelClose());
  Open(AppDetailsAddress(storeAddress, Rate_Link));
}

void ButtonControllers::RatePanel_Close() { StartSequence("_RatePanelClose", _RatePanelClose()); }

void ButtonControllers::RatePanel_NotNow() {
  // Held in a static and not written to the store here, so the refusal outlasts a scene change.
  GameManager::DontShowPop = true;
  StartSequence("_RatePanelClose", _RatePanelClose());
}

void ButtonControllers::Rate_Pop_Checker() { [[maybe_unused]] const int counter = GameManager::RatePopUpCounter; }

sl::Sequence ButtonControllers::_RatePanelClose() { co_await sl::Wait(0.75f); }

void ButtonControllers::FadeToggle() {
  if (sl::PanelTween* fade = FadeObject.Get()) fade->Play();
}

void ButtonControllers::Open(const std::string& address) { GetEngine().OpenAddress(address); }

}  // namespace game
