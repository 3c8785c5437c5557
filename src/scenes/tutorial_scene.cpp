#include "scenes/tutorial_scene.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "effects/timed_objects.h"
#include "platform/core/game_object.h"
#include "platform/math/color.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_build.h"
#include "race/game_manager.h"
#include "race/trigger_system.h"
#include "race/tutorial.h"
#include "race/vehicle_menu.h"
#include "race_ui/results_screen.h"
#include "race_ui/ui_controller.h"

namespace game {

using sl::Color;
using sl::GameObject;

namespace {

constexpr Color kPanel{0.06f, 0.07f, 0.1f, 0.95f};
constexpr Color kGold{1.0f, 0.85f, 0.3f};
constexpr Color kText{0.96f, 0.96f, 0.96f};
constexpr Color kKeys{0.45f, 0.75f, 1.0f};
constexpr Color kButton{0.08f, 0.4f, 0.17f, 0.95f};

/// Switches its object on once the race needle is first in the perfect band, then itself off:
/// the shift hint waits for the moment it talks about.
class OnFirstPerfectBand : public sl::Component {
 public:
  sl::Ref<GameObject> object;
  void Update() override {
    if (!GameManager::Update_Meter || !GameManager::Perfect_Prompt) return;
    if (GameObject* o = object.Get()) o->SetActive(true);
    gameObject.SetActive(false);
  }
};

struct HintText {
  const char* name;
  const char* title;
  const char* line1;
  const char* line2;
  const char* keys;
  float y;  ///< the panel's centre, from the screen's centre
};

// Written for a player who has never raced: what to do, with which key or button, and why.
constexpr HintText kTexts[] = {
    {kTutorialHints[0], "REV THE ENGINE", "Hold GAS to rev the engine before the start.",
     "The LAUNCH gauge below shows the revs.", "Keyboard: hold W or Up.   Touch: hold the GAS button.", 40},
    {kTutorialHints[1], "LAUNCH IN THE GREEN", "Keep the LAUNCH needle in the green band until GO:",
     "let go of GAS when it gets there, press again if it drops back.",
     "Green at GO gives a PERFECT LAUNCH and a boost.", 40},
    {kTutorialHints[2], "SHIFT IN THE GREEN", "The needle is in the green band: shift up now!",
     "A shift in the green is PERFECT and gives a boost.",
     "Keyboard: Space or E.   Touch: tap SHIFT UP.   Keep holding GAS.", 110},
    {kTutorialHints[3], "HOW FAR TO GO", "The green bar at the top fills as you near the finish.",
     "Hold GAS and shift up each time the needle turns green.", "Reach the finish line to complete your training.",
     -20},
};

/// A hint's panel on the focus panel (switched off): its texts and the GOT IT button.
GameObject* HintPanel(sl::Engine& e, GameObject* focus, const HintText& t, int step, Toturial_Events* hint) {
  GameObject* panel = sl::ui::Element(e, std::string(t.name) + " Panel", focus, {0, t.y}, {700, 190});
  sl::ui::Fill(panel, kPanel, "panel");
  sl::ui::Label(e, "Title", panel, {0, 66}, {680, 40}, t.title, 32, kGold);
  sl::ui::Label(e, "Line 1", panel, {0, 28}, {680, 28}, t.line1, 20, kText);
  sl::ui::Label(e, "Line 2", panel, {0, 2}, {680, 28}, t.line2, 20, kText);
  sl::ui::Label(e, "Keys", panel, {0, -26}, {680, 26}, t.keys, 17, kKeys);
  // Not Return: during the countdown it starts the race at once.
  sl::ui::KeyButton(e, "Btn_GotIt_" + std::to_string(step), panel, {0, -66}, {200, 46}, "GOT IT (G)", kButton,
                    {sl::Key::G}, sl::ui::Bound(hint, &Toturial_Events::HideHint));
  panel->SetActive(false);
  return panel;
}

/// The gear hint: a short praise once second gear is in.
GameObject* GearHint(sl::Engine& e, GameObject* hud, VehicleMenu* spawner) {
  GameObject* carrier = e.CreateObject("Gear Hint");
  auto* gearHint = carrier->AddComponent<TutorialTime>();
  gearHint->Vm = spawner;
  GameObject* picture = sl::ui::Element(e, "Gear Hint Picture", hud, {330, 30}, {300, 70});
  sl::ui::Fill(picture, kPanel, "panel")->raycastTarget = false;
  sl::ui::Label(e, "Text", picture, {0, 12}, {290, 30}, "2ND GEAR - NICE!", 24, kGold);
  sl::ui::Label(e, "Text 2", picture, {0, -16}, {290, 24}, "Shift again in the green", 17, kText);
  auto* off = picture->AddComponent<AutoObject>();
  off->Time = 3;
  off->Deactivate_This = true;
  picture->SetActive(false);
  gearHint->gears.emplace_back(picture);
  carrier->SetActive(false);
  return carrier;
}

}  // namespace

void BuildTutorialScene(sl::Engine& engine, const GameplayContent& content) {
  BuildGameplayScene(engine, content, {.tutorial = true});
  UIController* ui = engine.FindObjectOfType<UIController>();
  auto* spawner = engine.FindObjectOfType<VehicleMenu>();
  auto* finish = engine.FindObjectOfType<TriggerSystem>();
  GameObject* focus = ui ? ui->FocusPanel.Get() : nullptr;
  GameObject* hud = ui ? ui->InGame.Get() : nullptr;
  if (!ui || !focus || !hud) return;

  // Alone on the strip: the progress bar has no rival's row.
  for (const char* row : {"Enemy_Distance", "Enemy_Distance Label", "Enemy_Distance Track"})
    if (GameObject* o = engine.FindIncludingInactive(row)) o->SetActive(false);
  // The hints teach the level banner's lesson themselves.
  if (GameObject* banner = ui->Level_Start.Get()) banner->SetActive(false);
  // The one-time gear prompt goes again after a while; nothing else takes it down.
  if (GameObject* prompt = ui->Gear_Prompt.Get()) {
    auto* off = prompt->AddComponent<AutoObject>();
    off->Time = 4;
    off->Deactivate_This = true;
  }

  // The finish banner reveals the tutorial panel as it ends; the race session shows the panel 5 s
  // after the banner. A slower wipe lets the reveal come just after that, so the panel comes 9 s
  // after the arrival whichever shows it.
  if (GameObject* banner = engine.FindIncludingInactive("levelFinishShashka"))
    if (auto* wipe = banner->GetComponent<GameEndingAnim>()) wipe->speed = 1 / 2.35f;

  GameObject* gas = engine.FindIncludingInactive(kAcceleratorButton);
  GameObject* launchGauge = ui->Acceleromter_Meter.Get();
  GameObject* gears = ui->gear_btn.Get();
  GameObject* tachometer = ui->Rpm_Meter.Get();
  sl::Image* bar = ui->Player_Distance.Get();
  GameObject* progress = bar && bar->transform.Parent() ? &bar->transform.Parent()->gameObject : nullptr;
  const std::vector<std::vector<GameObject*>> lifted = {
      {gas, launchGauge}, {launchGauge, gas}, {gears, tachometer}, {progress}};
  constexpr float kWaitTimes[] = {1, 1, 0, 2.5f};

  GameObject* root = engine.CreateObject("Tutorial Hints");
  std::vector<Toturial_Events*> hints;
  std::vector<GameObject*> panels;
  for (int i = 0; i < 4; ++i) {
    GameObject* carrier = engine.CreateObject(kTexts[i].name, root);
    auto* hint = carrier->AddComponent<Toturial_Events>();
    hint->WaitTime = kWaitTimes[i];
    hint->FocusPanel = focus;
    hint->InGame = hud;
    for (GameObject* o : lifted[static_cast<std::size_t>(i)])
      if (o) hint->Focus_Obj.emplace_back(o);
    GameObject* panel = HintPanel(engine, focus, kTexts[i], i + 1, hint);
    hint->ObjectsToActivate.emplace_back(panel);
    hints.push_back(hint);
    panels.push_back(panel);
    carrier->SetActive(i == 0);  // each later step is armed by the one before it
  }
  // A step's objects to switch off while it shows come back on when it is hidden: that arms the
  // next step.
  hints[0]->ObjectsToDeactivate.emplace_back(&hints[1]->gameObject);
  GameObject* shiftCue = engine.CreateObject("Shift Hint Cue", root);
  shiftCue->AddComponent<OnFirstPerfectBand>()->object = &hints[2]->gameObject;
  shiftCue->SetActive(false);
  hints[1]->ObjectsToDeactivate.emplace_back(shiftCue);
  hints[2]->ObjectsToDeactivate.emplace_back(&hints[3]->gameObject);
  hints[2]->ObjectsToDeactivate.emplace_back(GearHint(engine, hud, spawner));

  // Arriving ends the lessons: no hint freezes the finish, and no dimming stays over it.
  if (finish) {
    for (Toturial_Events* hint : hints) finish->ObjectsToDeactivate.emplace_back(&hint->gameObject);
    finish->ObjectsToDeactivate.emplace_back(shiftCue);
    finish->ObjectsToDeactivate.emplace_back(focus);
  }
}

}  // namespace game
