/*
 * Runs the menu scene's opening, a timed jump to gameplay, the back-key exit prompt and the
 * loading hint line. loading::Start() picks one of three ways in from two MainMenuStatics flags;
 * being static they outlive the scene, and this code updates each once its opening is done. Longer
 * steps are sequences or a delayed call, so control goes back to the engine between them. The exit
 * prompt stops game time while it is open, so whatever must go on under it has to wait in real
 * time.
 */
#include "menu/scene_loading.h"

// Sections: menu intro · delayed gameplay load · exit prompt · hint line.

#include "effects/relays.h"
#include "menu/main_menu_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/ui.h"

namespace game {

namespace {

void SetActive(const sl::Ref<sl::GameObject>& object, bool active) {
  if (sl::GameObject* o = object.Get()) o->SetActive(active);
}

}  // namespace

// ---------------------------------------------------------------- menu intro

void loading::Start() {
  sl::Engine& e = GetEngine();
  e.SetSleepTimeout(sl::Engine::SleepTimeout::NeverSleep);
  e.SetResolution(1024, 576, true);
  if (MainMenuStatics::DirectLS)
    DirectLS();
  else
    StartSequence("st", st());
  // Counts as the first toggle of each path, which makes the total odd: five in the full opening,
  // three in the short one, one through DirectLS(). One toggle more or less would leave the fade
  // in the opposite state.
  FadeToggle();
}

void loading::DirectLS() {
  SetActive(disclaimer, false);
  SetOwnImage(false);
  if (MainMenuController* menu = MainMenuController::MMC.Get()) {
    menu->Start_MainMenu();
    SetActive(menu->CarSelectPanel, true);
    SetActive(menu->CarsSelectionEnvironment, true);
  }
  if (sl::GameObject* m = Mainmenu.Get())
    if (auto* controller = m->GetComponent<MainMenuController>()) SetActive(controller->MMPanel, false);
  // Used up here, so the next Start() of a menu scene plays an opening again.
  MainMenuStatics::DirectLS = false;
}

sl::Sequence loading::st() {
  if (!MainMenuStatics::isSecondLoad) {
    // The full opening: the disclaimer with its text, then the backdrop, then the main panel.
    sl::debug::Log("In the panel Main");
    co_await sl::Wait(1);
    FadeToggle();
    co_await sl::Wait(1);
    FadeToggle();
    SetActive(disclaimer, false);
    co_await sl::Wait(1);
    FadeToggle();
    co_await sl::Wait(1);
    ShowMainPanel();
    // Set only after the full opening has run through; until then the flag stays false and the
    // next menu scene starts the full one again.
    MainMenuStatics::isSecondLoad = true;
    if (MainMenuController* menu = MainMenuController::MMC.Get()) {
      menu->Start_MainMenu();
      menu->CallMainMenuAd();
    }
    FadeToggle();
    // Comes last, when the menu is up: the whole intro object goes, its backdrop included.
    gameObject.SetActive(false);
    co_return;
  }
  // The short opening: the disclaimer's backdrop without its text.
  co_await sl::Wait(0);
  if (sl::GameObject* d = disclaimer.Get())
    if (sl::Transform* text = d->transform.Find("Text")) text->gameObject.SetActive(false);
  FadeToggle();
  co_await sl::Wait(1);
  SetActive(disclaimer, false);
  SetOwnImage(false);
  FadeToggle();
  ShowMainPanel();
  if (MainMenuController* menu = MainMenuController::MMC.Get()) {
    menu->Start_MainMenu();
    menu->CallMainMenuAd();
  }
  gameObject.SetActive(false);
}

void loading::FadeToggle() {
  if (PlayUIAnim* fade = fadePanel.Get()) fade->PlayAnim();
}

void loading::ShowMainPanel() {
  if (sl::GameObject* m = Mainmenu.Get()) {
    if (auto* controller = m->GetComponent<MainMenuController>()) SetActive(controller->MMPanel, true);
    m->SetActive(true);
  }
}

void loading::SetOwnImage(bool enabled) {
  if (auto* image = gameObject.GetComponent<sl::Image>()) image->SetEnabled(enabled);
}

// ---------------------------------------------------------------- delayed gameplay load

void SceneChanger::Start() {
  Invoke("OpenGAmeplay", kDelaySeconds, [this] { OpenGAmeplay(); });
}

void SceneChanger::OpenGAmeplay() { GetEngine().LoadScene(MainMenuController::kGameplayBuildIndex); }

// ---------------------------------------------------------------- exit prompt

void exit::Awake() {
  // The first prompt to wake registers itself and survives scene loads. A scene that brings its
  // own copy finds instanc set, and that copy removes itself.
  if (!instanc) {
    instanc = this;
    GetEngine().DontDestroyOnLoad(&gameObject);
  } else {
    GetEngine().Destroy(&gameObject);
  }
}

void exit::Update() {
  if (instanc.Get() != this) return;  // a copy about to go
  sl::Engine& e = GetEngine();
  if (e.GetInput().BackKeyDown() && !exitcall && sl::ui::InputReaches(e, gameObject)) Exit();
}

void exit::Exit() {
  if (exitcall) return;
  if (sl::PanelTween* panel = ExitPanel.Get()) panel->Play();
  if (sl::PanelTween* popup = ExitPopup.Get()) popup->Play();
  exitcall = true;
  // Read before the scale goes to 0. The guard at the top keeps a second call from storing that 0,
  // which would leave the game frozen after closing.
  timeScaleAtOpen_ = GetEngine().TimeScale();
  GetEngine().SetTimeScale(0);
  closepanel = false;
  StartSequence("ExitAd", ExitAd());
}

void exit::exitclose() {
  // A second close is dropped, as it would write the old scale over whatever the game has set
  // since.
  if (closepanel) return;
  exitcall = false;
  closepanel = true;
  if (sl::PanelTween* panel = ExitPanel.Get()) panel->Play();
  if (sl::PanelTween* popup = ExitPopup.Get()) popup->Play();
  if (sl::PanelTween* panel = ExitPanel.Get()) panel->gameObject.SetActive(false);
  GetEngine().SetTimeScale(timeScaleAtOpen_);
}

void exit::Quit() {
  if (sl::PanelTween* panel = ExitPanel.Get()) panel->gameObject.SetActive(false);
  GetEngine().Quit();
}

sl::Sequence exit::ExitAd() {
  co_await sl::WaitRealtime(0);  // game time stands still while the prompt is open
  sl::debug::Log("Exit AD");
}

// ---------------------------------------------------------------- hint line

void hintLoading::ShowHints() { StartSequence("ShowHints", Show()); }

sl::Sequence hintLoading::Show() {
  const int count = static_cast<int>(hints.size());
  if (isLinear)
    hintsIndex += 1;
  else
    hintsIndex = count > 0 ? GetEngine().GetRandom().Range(0, count) : 0;
  // The scale is looked at once, when the wait begins; a change during the wait does not switch
  // clocks.
  if (GetEngine().TimeScale() != 0)
    co_await sl::Wait(kHintSeconds);
  else
    co_await sl::WaitRealtime(kHintSeconds);
  if (hintsIndex >= 0 && hintsIndex < count) {
    if (sl::Text* t = hint_text.Get()) t->text = hints[static_cast<std::size_t>(hintsIndex)];
  } else {
    // Past the end, or with no hints, the text stays as it is. With three hints in linear mode,
    // index 2 steps to 3, becomes -1 here, and the next call shows hint 0.
    hintsIndex = -1;
  }
}

}  // namespace game
