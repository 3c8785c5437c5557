// The menu scene: the main panel, the garage and the level map, the loading overlay with its hint
// line, the rating pop-up, the intro's backdrop and disclaimer, the full-screen fade, and the exit
// prompt; the menu controller wired to all of them. Layers and keys: menu_scene.h.

#include "scenes/menu_scene.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "effects/relays.h"
#include "effects/timed_objects.h"
#include "menu/main_menu_controller.h"
#include "menu/scene_loading.h"
#include "platform/core/game_object.h"
#include "platform/core/presentation.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_build.h"
#include "progression/level_map/level_map.h"
#include "scenes/menu_views.h"

namespace game {

namespace {

using sl::Color;
using sl::GameObject;

constexpr Color kBackdrop{0.05f, 0.06f, 0.09f, 1};
constexpr Color kPanel{0.09f, 0.11f, 0.15f, 0.97f};
constexpr Color kButton{0.16f, 0.2f, 0.28f, 0.95f};
constexpr Color kPlay{0.08f, 0.4f, 0.17f, 0.97f};
constexpr Color kGold{1.0f, 0.85f, 0.3f, 1};
constexpr Color kKeys{0.45f, 0.75f, 1.0f, 1};
constexpr Color kMuted{0.72f, 0.75f, 0.8f, 1};

// Canvas layers (menu_scene.h).
constexpr int kRateLayer = 5, kIntroLayer = 7, kDisclaimerLayer = 8, kFadeLayer = 10, kExitLayer = 20;

// Shown on the loading overlay, in order.
const std::vector<std::string> kHints = {
    "Release the launch with the needle in the green band for a perfect start.",
    "Shift up as the needle reaches the green: a perfect shift gives a short boost.",
    "Early and late shifts cost speed for a moment; the rival does not wait.",
    "Wins pay coins. Spend them on faster cars in the garage.",
    "Two losses in a row start the retry timer.",
    "Every level has its own rival. Beat all thirty.",
};

// Each layer is a canvas of its own, so its place in the stack comes from `order`: the fade at 10
// covers the disclaimer at 8, whichever was built first.
GameObject* Layer(sl::Engine& e, const std::string& name, int order) {
  GameObject* o = e.CreateObject(name);
  o->AddComponent<sl::Canvas>()->sortOrder = order;
  return o;
}

using sl::ui::Element;
using sl::ui::Fill;
using sl::ui::FullScreen;
using sl::ui::Label;

/// A panel that fades its alpha through its CanvasGroup.
sl::PanelTween* AlphaTween(GameObject* o, float seconds, bool startsOpen, bool unscaled) {
  // The tween animates alpha through this group, so the whole panel fades with its children and
  // not just its own image.
  o->AddComponent<sl::CanvasGroup>();
  auto* tween = o->AddComponent<sl::PanelTween>();
  tween->animateAlpha = true;
  tween->duration = seconds;
  tween->startsOpen = startsOpen;
  tween->unscaled = unscaled;
  return tween;
}

// Grows the object from 60% to full size in 0.3 s. OutBack overshoots full size a little before
// settling, which gives the pop.
sl::PanelTween* PopTween(GameObject* o, bool unscaled) {
  auto* tween = o->AddComponent<sl::PanelTween>();
  tween->animateScale = true;
  tween->closedScale = {0.6f, 0.6f, 1};
  tween->openScale = {1, 1, 1};
  tween->duration = 0.3f;
  tween->ease = sl::Ease::OutBack;
  tween->unscaled = unscaled;
  return tween;
}

/// The main panel: title, coins, Play, the five other items and the key help.
GameObject* BuildMainPanel(sl::Engine& e, GameObject* mainMenu, MainMenuController* menu) {
  GameObject* panel = FullScreen(e, "MMPanel", mainMenu);
  Fill(panel, Color(0.04f, 0.05f, 0.08f, 0.92f));
  Label(e, "Title", panel, {0, 170}, {800, 90}, "SHIFTLIGHT", 76, kGold);
  Label(e, "Subtitle", panel, {0, 110}, {800, 36}, "drag racing: thirty rivals, ten cars", 22, kMuted);
  GameObject* coins = Element(e, "Coins", panel, {400, 245}, {180, 50});
  Fill(coins, kButton, "button");
  menu->_txt_Coins = Label(e, "Text", coins, {0, 0}, {170, 46}, "0", 26, kGold);

  sl::Button* play =
      sl::ui::KeyButton(e, "Btn_Play", panel, {0, 10}, {300, 84}, "PLAY", kPlay, {sl::Key::Return, sl::Key::Space},
                        sl::ui::Bound(menu, &MainMenuController::Play));
  // A pointer to member lets one loop build the five buttons, each bound to its own controller
  // method.
  struct Item {
    const char* name;
    const char* label;
    sl::Key key;
    void (MainMenuController::*operation)();
  };
  const Item items[] = {
      {"Btn_Tutorial", "TUTORIAL (T)", sl::Key::T, &MainMenuController::Tutorial},
      {"Btn_Rate", "RATE (R)", sl::Key::R, &MainMenuController::Rate},
      {"Btn_More", "MORE (M)", sl::Key::M, &MainMenuController::More},
      {"Btn_Privacy", "PRIVACY (P)", sl::Key::P, &MainMenuController::PrivacyPolicy},
      {"Btn_Exit", "EXIT (Q)", sl::Key::Q, &MainMenuController::ExitFromMain},
  };
  // Kept in a list so that Play can be slotted in second below: tutorial, Play, rate, more,
  // privacy, exit.
  std::vector<sl::Button*> row;
  for (int i = 0; i < 5; ++i) {
    const Item& item = items[i];
    // The offset i - 2 centres the row: x runs -360, -180, 0, 180, 360. Buttons 165 wide at steps
    // of 180 leave gaps of 15. A sixth item would need a new offset as well as a new loop bound.
    row.push_back(sl::ui::KeyButton(e, item.name, panel, {static_cast<float>(i - 2) * 180, -110}, {165, 56}, item.label,
                                    kButton, {item.key}, sl::ui::Bound(menu, item.operation)));
  }
  // MMItems: entry 1 is Play.
  menu->MMItems = {row[0], play, row[1], row[2], row[3], row[4]};
  Label(e, "Keys", panel, {0, -250}, {1000, 26},
        "Return play   T tutorial   R rate   M more   P privacy   Q exit   Esc asks to quit (in a race P pauses)", 17,
        kKeys);
  return panel;
}

/// The loading overlay; each time it is shown the hint line starts its next hint.
GameObject* BuildLoadingOverlay(sl::Engine& e, GameObject* canvas) {
  GameObject* overlay = FullScreen(e, "loading", canvas);
  Fill(overlay, kBackdrop);
  Label(e, "Title", overlay, {0, 40}, {600, 70}, "LOADING...", 48, kGold);
  sl::Text* line = Label(e, "Hint", overlay, {0, -60}, {900, 40}, kHints.front(), 22, kMuted);
  auto* hints = overlay->AddComponent<hintLoading>();
  hints->hints = kHints;
  hints->hint_text = line;
  hints->isLinear = true;
  // The listener holds a Ref and tests it on each call, so it does nothing once the hint component
  // is gone.
  const sl::Ref<hintLoading> hintRef(hints);
  overlay->AddComponent<EventsInWait>()->_OnEnabl.AddListener([hintRef] {
    if (hintLoading* h = hintRef.Get()) h->ShowHints();
  });
  // Starts hidden. Activating the overlay raises the event above, so whoever shows it need not
  // know about the hints.
  overlay->SetActive(false);
  return overlay;
}

// Two nested objects are handed to the menu: RatePanel, the root, which stays active here, and
// RatePopUp, the tween on the inactive child that dims the screen and holds the box.
void BuildRatingPopUp(sl::Engine& e, MainMenuController* menu) {
  GameObject* layer = Layer(e, "Rate Canvas", kRateLayer);
  GameObject* root = FullScreen(e, "RatePanel", layer);
  GameObject* popUp = FullScreen(e, "RatePopUp", root);
  Fill(popUp, Color(0, 0, 0, 0.7f));
  sl::PanelTween* tween = AlphaTween(popUp, 0.4f, false, false);
  // Once the fade-out ends the object is switched off, and its Modal and key buttons go with it
  // instead of lingering at zero alpha.
  tween->deactivateWhenClosed = true;
  popUp->AddComponent<sl::Modal>();
  GameObject* box = Element(e, "Box", popUp, {0, 0}, {520, 250});
  Fill(box, kPanel, "panel");
  Label(e, "Question", box, {0, 70}, {480, 50}, "Enjoying Shiftlight?", 32, kGold);
  Label(e, "Ask", box, {0, 25}, {480, 36}, "A rating on the store helps a lot.", 22);
  // Three buttons 150 wide at -165, 0 and 165 leave gaps of 15 inside the 520 wide box.
  sl::ui::KeyButton(e, "Btn_Rate", box, {-165, -65}, {150, 58}, "RATE (Y)", kPlay, {sl::Key::Y},
                    sl::ui::Bound(menu, &MainMenuController::_RatePanelRate));
  sl::ui::KeyButton(e, "Btn_NotNow", box, {0, -65}, {150, 58}, "NOT NOW (N)", kButton, {sl::Key::N},
                    sl::ui::Bound(menu, &MainMenuController::RatePanel_NotNow));
  sl::ui::KeyButton(e, "Btn_Close", box, {165, -65}, {150, 58}, "CLOSE (C)", kButton, {sl::Key::C},
                    sl::ui::Bound(menu, &MainMenuController::RatePanel_Close));
  // Inactive to match the tween, which was created with startsOpen false.
  popUp->SetActive(false);
  menu->RatePanel = root;
  menu->RatePopUp = tween;
}

/// The question a new player's first Play asks: the tutorial first, or straight to the garage.
void BuildTutorialOffer(sl::Engine& e, MainMenuController* menu) {
  // Shares layer 5 with the rating pop-up, so sortOrder does not decide which of the two is on top
  // if both are open.
  GameObject* layer = Layer(e, "Tutorial Offer Canvas", kRateLayer);
  GameObject* offer = FullScreen(e, "TutorialOffer", layer);
  Fill(offer, Color(0, 0, 0, 0.7f));
  offer->AddComponent<sl::Modal>();
  GameObject* box = Element(e, "Box", offer, {0, 0}, {600, 270});
  Fill(box, kPanel, "panel");
  Label(e, "Question", box, {0, 80}, {560, 50}, "New to drag racing?", 34, kGold);
  Label(e, "Ask", box, {0, 34}, {560, 32}, "A short training race shows you the controls:", 21);
  Label(e, "Ask 2", box, {0, 4}, {560, 32}, "the launch, shifting in the green and the finish.", 21);
  // T is also the main panel's tutorial key; shortcuts have to be distinct within one view, not
  // across views.
  sl::ui::KeyButton(e, "Btn_TakeTutorial", box, {-120, -75}, {210, 60}, "TUTORIAL (T)", kPlay, {sl::Key::T},
                    sl::ui::Bound(menu, &MainMenuController::TakeTutorialOffer));
  sl::ui::KeyButton(e, "Btn_SkipTutorial", box, {120, -75}, {210, 60}, "SKIP (S)", kButton, {sl::Key::S},
                    sl::ui::Bound(menu, &MainMenuController::SkipTutorialOffer));
  // There is no tween on this one: the menu receives the plain object, inactive until the offer is
  // made.
  offer->SetActive(false);
  menu->tutorialOffer = offer;
}

}  // namespace

// The exit component sits on the layer, outside the panel that is deactivated below, so hiding the
// panel does not switch off the component that has to open it.
void BuildExitPrompt(sl::Engine& e) {
  GameObject* layer = Layer(e, "Exit", kExitLayer);
  auto* prompt = layer->AddComponent<exit>();
  GameObject* panel = FullScreen(e, "ExitPanel", layer);
  Fill(panel, Color(0, 0, 0, 0.72f));
  // Both of the prompt's tweens are unscaled, unlike the menu's rating pop-up and fade, because
  // the prompt is built in every scene and has to open during a paused race too.
  prompt->ExitPanel = AlphaTween(panel, 0.25f, false, true);
  panel->AddComponent<sl::Modal>();
  GameObject* box = Element(e, "ExitPopup", panel, {0, 0}, {480, 220});
  Fill(box, kPanel, "panel");
  prompt->ExitPopup = PopTween(box, true);
  Label(e, "Question", box, {0, 50}, {440, 50}, "Quit Shiftlight?", 32, kGold);
  // A later scene's copy of the prompt removes itself, so the button callbacks go through a Ref
  // and check it before use.
  const sl::Ref<exit> ref(prompt);
  sl::ui::KeyButton(e, "Btn_Yes", box, {-110, -50}, {180, 60}, "YES (Y)", Color(0.55f, 0.14f, 0.12f, 0.97f),
                    {sl::Key::Y, sl::Key::Return}, [ref] {
                      if (exit* p = ref.Get()) p->Quit();
                    });
  sl::ui::KeyButton(e, "Btn_No", box, {110, -50}, {180, 60}, "NO (N)", kButton, {sl::Key::N, sl::Key::Backspace},
                    [ref] {
                      if (exit* p = ref.Get()) p->exitclose();
                    });
  panel->SetActive(false);
}

// The order of the steps matters: the controller comes first because the views, buttons and
// pop-ups are bound to it, and the garage comes before the main camera, which copies the garage
// camera's pose.
void BuildMenuScene(sl::Engine& e, const GameplayContent& content) {
  // The event system belongs to the engine, not to this scene, so a second build of the menu finds
  // the existing one and adds no duplicate.
  if (!e.GetSystem<sl::UIEventSystem>()) e.AddSystem<sl::UIEventSystem>(e);
  GameObject* canvas = Layer(e, "Canvas", 0);

  // The controller's object is active from the start, so that MMC is set before the intro runs.
  GameObject* mainMenu = FullScreen(e, "MainMenu", canvas);
  auto* menu = mainMenu->AddComponent<MainMenuController>();
  // Names differ between the two sides: Store_Link takes the moreGames link and Rate_Link takes
  // the app id, while the store's address goes in separately.
  menu->Privacy_Link = content.links.privacyPolicy;
  menu->Store_Link = content.links.moreGames;
  menu->Rate_Link = content.links.appId;
  menu->storeAddress = content.links.storeAddress;

  // Both builders receive the controller as their MenuNavigation, and return the parts that are
  // wired to it below.
  GarageView garage = BuildGarageView(e, canvas, content, menu);
  LevelMapView map = BuildLevelMapView(e, canvas, content, menu);
  // Back goes one step at a time: from the level map to the garage, and from the garage to the
  // main panel.
  garage.back->onClick.AddListener(sl::ui::Bound(menu, &MainMenuController::CarSelectPanel_To_MainMenu));
  // The level map's Back button uses the same two keys, which works as long as the two views are
  // not open together.
  garage.back->gameObject.AddComponent<sl::KeyShortcut>()->keys = {sl::Key::B, sl::Key::Backspace};
  map.back->onClick.AddListener(sl::ui::Bound(menu, &MainMenuController::TrackSelection_To_CarSelectPanel));
  map.back->gameObject.AddComponent<sl::KeyShortcut>()->keys = {sl::Key::B, sl::Key::Backspace};
  // Each view comes as a pair, the interface panel and its 3D scenery. The controller needs both,
  // since they are separate objects that have to be shown and hidden together.
  menu->CarSelectPanel = garage.panel;
  menu->CarsSelectionEnvironment = garage.environment;
  menu->RivalSelection = map.panel;
  menu->RivalsEnvironment = map.environment;
  // The other two coin read-outs; the main panel's own is set in BuildMainPanel. A new read-out
  // needs a field of its own on the controller.
  menu->_txt_Coins1 = garage.coins;
  menu->_txt_Coins2 = map.coins;
  menu->leaderBoards = map.rivals;
  menu->Sm = map.slider;
  for (LevelChecker* grid : map.levelGrids) menu->levelGrids.emplace_back(grid);
  // The order is kept, so allLevels[0] is the button of level 1.
  for (sl::Button* b : map.levelButtons) menu->allLevels.emplace_back(b);
  // The rewarded unlock of the next level sits on the level map, facing its Play buttons.
  auto* unlock = map.panel->AddComponent<RewardedLevelUnlock>();
  // The component lives on the level map's panel, so it is active along with that view, and it
  // reaches the menu through this pointer.
  unlock->menu = menu;
  sl::ui::KeyButton(e, "Btn_UnlockNext", map.panel, {-372, -138}, {220, 50}, "UNLOCK NEXT (U)",
                    Color(0.55f, 0.36f, 0.02f, 0.95f), {sl::Key::U},
                    sl::ui::Bound(unlock, &RewardedLevelUnlock::WatchVideoToUnlock));

  // The menu's own camera frames the garage's car; the level map's scenery has its own camera.
  GameObject* camera = e.CreateObject("Main Camera");
  // The tag makes this camera draw in place of the garage's own, which is left untagged.
  camera->tag = "MainCamera";
  auto* cam = camera->AddComponent<sl::Camera>();
  // Without a garage camera, the new one keeps its default pose and lens.
  if (garage.camera) {
    // The pose is copied once, at build time, so moving the garage's camera later does not move
    // this one.
    camera->transform.SetPositionAndRotation(garage.camera->transform.Position(), garage.camera->transform.Rotation());
    if (auto* own = garage.camera->GetComponent<sl::Camera>()) {
      // The field of view is copied along with the pose; with a different one the car would be
      // framed differently from the same spot.
      cam->fieldOfView = own->fieldOfView;
      cam->backgroundColor = own->backgroundColor;
    }
  }
  menu->mainCamera = camera;

  // Built after the views so that it covers them.
  GameObject* mainPanel = BuildMainPanel(e, mainMenu, menu);
  // The controller has the panel before it is hidden below, so it can open it later.
  menu->MMPanel = mainPanel;
  // The rating pop-up is offered whenever the main panel opens. The panel is built hidden: the
  // controller shows it on the first start of all, the intro at the end of its opening.
  mainPanel->AddComponent<EventsInWait>()->_OnEnabl.AddListener(
      sl::ui::Bound(menu, &MainMenuController::Rate_Pop_Checker));
  mainPanel->SetActive(false);
  menu->loading = BuildLoadingOverlay(e, canvas);
  BuildRatingPopUp(e, menu);
  BuildTutorialOffer(e, menu);

  // The intro: its backdrop, the disclaimer over it, and the fade over everything.
  GameObject* introLayer = Layer(e, "Intro Canvas", kIntroLayer);
  // The intro's backdrop is active from the start and, on layer 7, covers the views, the rating
  // pop-up and the tutorial offer.
  GameObject* introObject = FullScreen(e, "Intro", introLayer);
  Fill(introObject, kBackdrop);
  auto* intro = introObject->AddComponent<loading>();
  // This is the controller's object, which stays active, and not the main panel inside it.
  intro->Mainmenu = mainMenu;

  GameObject* disclaimerLayer = Layer(e, "Disclaimer Canvas", kDisclaimerLayer);
  GameObject* disclaimer = FullScreen(e, "disclaimer", disclaimerLayer);
  // Fully opaque, so the intro's backdrop on the layer below does not show through.
  Fill(disclaimer, Color(0.02f, 0.02f, 0.03f, 1));
  Label(e, "Logo", disclaimer, {0, 120}, {800, 90}, "SHIFTLIGHT", 72, kGold);
  Label(e, "Text", disclaimer, {0, -40}, {900, 120},
        "A game. Every race here runs on a closed strip.\nOn real roads, keep to the speed limit and the law.", 24,
        kMuted);
  intro->disclaimer = disclaimer;

  GameObject* fadeLayer = Layer(e, "Fade Canvas", kFadeLayer);
  GameObject* fade = FullScreen(e, "FadePanel", fadeLayer);
  Fill(fade, Color(0, 0, 0, 1));
  // Starts covering the screen: the intro's first toggle uncovers it.
  menu->FadePanel = AlphaTween(fade, 0.45f, true, false);
  // Sits on the same object as the menu's FadePanel tween, so the intro and the menu controller
  // work on one shared fade.
  intro->fadePanel = fade->AddComponent<PlayUIAnim>();

  // On layer 20 the prompt is above the fade on layer 10, so the quit question can be read even
  // while the screen is black.
  BuildExitPrompt(e);
}

}  // namespace game
