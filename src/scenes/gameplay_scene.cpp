#include "scenes/gameplay_scene.h"

// Sections: content · small scene helpers · the world · the cars · the interface · the scene.

#include <functional>
#include <string>
#include <utility>

#include "camera_input/camera_control.h"
#include "camera_input/race_cameras.h"
#include "effects/motion.h"
#include "effects/timed_objects.h"
#include "menu/links/menu_links.h"
#include "platform/core/game_object.h"
#include "platform/core/presentation.h"
#include "platform/data/data_file.h"
#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/physics/physics.h"
#include "platform/tween/panel_tween.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_build.h"
#include "progression/saved_progress.h"
#include "race/car_inputs_custom.h"
#include "race/game_manager.h"
#include "race/gauges.h"
#include "race/opponent/ai_controller.h"
#include "race/opponent/fly_jet.h"
#include "race/opponent/follow_ai.h"
#include "race/opponent/jet_detector.h"
#include "race/opponent/vehicle_waypoint.h"
#include "race/presentation/staging_tree.h"
#include "race/presentation/start_presentation.h"
#include "race/race_sounds.h"
#include "race/trigger_system.h"
#include "race/vehicle_menu.h"
#include "race_ui/race_session.h"
#include "race_ui/results_screen.h"
#include "race_ui/retry_timer.h"
#include "race_ui/ui_controller.h"
#include "scenes/gauges_view.h"
#include "scenes/scene_blocks.h"
#include "scenes/scene_pictures.h"
#include "scenes/strip_view.h"
#include "vehicle/gas_motor.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/global_control.h"
#include "vehicle/steering_control.h"
#include "vehicle/suspension.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/vehicle_parent.h"

namespace game {

using sl::Color;
using sl::GameObject;
using sl::Quaternion;
using sl::Vector2;
using sl::Vector3;

// ---------------------------------------------------------------- content

const CarSpec& GameplayContent::OpponentCar(int slot) const {
  return cars.at(static_cast<std::size_t>(Opponents().at(static_cast<std::size_t>(slot)).car));
}

GameplayContent GameplayContent::Load(const std::filesystem::path& assets) {
  const std::filesystem::path carFile = assets / "cars.json";
  const std::filesystem::path levelFile = assets / "levels.json";
  std::string cars, levels;
  try {
    cars = sl::data::ReadDataFile(carFile, sl::data::kAssetFileLimit);
    levels = sl::data::ReadDataFile(levelFile, sl::data::kAssetFileLimit);
  } catch (const sl::data::FileError& e) {
    throw ContentError(e.what());
  }
  return Parse(cars, carFile.string(), levels, levelFile.string());
}

GameplayContent GameplayContent::Parse(std::string_view carsJson, const std::string& carSource,
                                       std::string_view levelsJson, const std::string& levelSource) {
  GameplayContent c;
  try {
    c.cars = ParseCars(carsJson, carSource);
  } catch (const CarDataError& e) {
    throw ContentError(e.what());
  }
  if (static_cast<int>(c.cars.size()) != kCarCount)
    throw ContentError(carSource + ": the garage needs " + std::to_string(kCarCount) + " cars, found " +
                       std::to_string(c.cars.size()));
  try {
    c.levels = std::make_shared<const LevelTable>(LevelTable::Parse(levelsJson, levelSource));
  } catch (const LevelDataError& e) {
    throw ContentError(e.what());
  }
  return c;
}

// ---------------------------------------------------------------- small scene helpers

namespace {

namespace palette {
constexpr Color kWall{0.55f, 0.55f, 0.6f};
// Panels, plates and dims are dark and nearly opaque enough that every text colour below keeps a
// 4.5:1 contrast on them even over a white scene.
constexpr Color kPanel{0.06f, 0.07f, 0.1f, 0.85f};
constexpr Color kDim{0, 0, 0, 0.8f};
constexpr Color kButton{0.16f, 0.2f, 0.28f, 0.92f};
constexpr Color kGas{0.08f, 0.4f, 0.17f, 0.95f};
constexpr Color kGreen{0.3f, 0.9f, 0.4f};
constexpr Color kBlue{0.45f, 0.75f, 1.0f};
constexpr Color kRed{1.0f, 0.5f, 0.45f};
constexpr Color kOrange{1.0f, 0.65f, 0.2f};
constexpr Color kGold{1.0f, 0.85f, 0.3f};
constexpr Color kText{0.96f, 0.96f, 0.96f};
constexpr Color kAmber{0.55f, 0.36f, 0.02f};  // under white text
}  // namespace palette

// ---------------------------------------------------------------- the world

struct Route {
  GameObject* group = nullptr;
  GameObject* first = nullptr;
};

/// A chain of waypoints down a lane, at road level, from just past the start into the run-off;
/// `pace` is each waypoint's speed factor.
Route BuildRoute(sl::Engine& e, const std::string& name, float laneX, float pace = 1) {
  Route r;
  r.group = e.CreateObject(name);
  VehicleWaypoint* previous = nullptr;
  for (float z = 40; z <= strip::kBarrierZ - 30; z += 50) {
    GameObject* o = Child(e, "Waypoint " + std::to_string(static_cast<int>(z)), r.group, {laneX, 0.05f, z});
    auto* w = o->AddComponent<VehicleWaypoint>();
    w->radius = 5;
    w->speed = pace;
    if (previous) {
      previous->nextPoint = w;
    } else {
      r.first = o;
    }
    previous = w;
  }
  return r;
}

struct CameraRig {
  GameObject* chase = nullptr;
  GameObject* mainCamera = nullptr;
  CameraControl* cameraControl = nullptr;
  GameObject* startRig = nullptr;
  GameObject* intro = nullptr;
  GameObject* winPivot = nullptr;
  Level1CutScene* winCutScene = nullptr;
};

/// The pose objects the camera button cycles through, as local poses of the main camera.
void CameraPoses(sl::Engine& e, CameraControl& chase, GameObject* rig) {
  struct Pose {
    const char* name;
    Vector3 position;
    float pitch;
  };
  // Behind and above (the pose the camera starts in), low behind the bumper, and high behind. The
  // rig stands `distance` (8 m, more with speed) behind the car and `height` (2.6 m) above it; the
  // low pose keeps 6 m behind the car's middle, clear of the body and wide enough for the rival.
  const Pose poses[] = {{"Chase", {0, 0, 0}, 15}, {"Bumper", {0, -1.5f, 2}, 9}, {"High", {0, 3.5f, -4}, 24}};
  for (const Pose& p : poses) {
    GameObject* o = Child(e, std::string("Camera Pose ") + p.name, rig, p.position);
    o->transform.SetLocalRotation(Quaternion::Euler(p.pitch, 0, 0));
    chase.CamPos.emplace_back(o);
  }
}

/// Chase rig → drift → main camera behind the player's car (the rig follows the car from the race
/// start on). The intro camera shows the car from the front until it hands over to the main
/// camera just before GO; the win orbit waits, switched off, until the win sequence cues it.
CameraRig BuildCameras(sl::Engine& e) {
  CameraRig rig;
  rig.chase = e.CreateObject("Chase Camera Rig");
  rig.chase->transform.SetPositionAndRotation({strip::kPlayerLaneX + 1.2f, 3.4f, strip::kStagingZ - 11},
                                              Quaternion::Euler(9, 0, 0));
  auto* chase = rig.chase->AddComponent<CameraControl>();
  chase->SetEnabled(false);  // the race start enables it
  chase->height = 2.6f;
  chase->distance = 8;
  rig.cameraControl = chase;
  GameObject* drift = Child(e, "Camera Drift", rig.chase);
  drift->AddComponent<RandomLerp>();
  rig.mainCamera = Child(e, "Main Camera", drift);
  rig.mainCamera->tag = "MainCamera";
  // Looking down a little puts the car above the gauges.
  rig.mainCamera->transform.SetLocalRotation(Quaternion::Euler(15, 0, 0));
  auto* camera = rig.mainCamera->AddComponent<sl::Camera>();
  camera->fieldOfView = 60;  // the boost widens it from 60
  camera->farClipPlane = 1500;
  rig.mainCamera->AddComponent<sl::ScreenEffects>();
  auto* shake = rig.mainCamera->AddComponent<VUV_CameraShake>();
  shake->cam = camera;
  shake->shake = 0.004f;  // the launch gauge scales it with the revs
  rig.mainCamera->AddComponent<BoostCamera>();
  chase->cam = camera;
  CameraPoses(e, *chase, rig.chase);

  // The start rig stands where the player's car does (Starting_Anim puts it there).
  rig.startRig = e.CreateObject("Start Cut Scene Rig");
  rig.startRig->transform.SetPosition({strip::kPlayerLaneX, 0, strip::kStagingZ});
  GameObject* intro = Child(e, "Intro Camera", rig.startRig, {-3.6f, 1.1f, 7});
  intro->transform.SetLocalRotation(Quaternion::Euler(1, 153, 0));
  intro->AddComponent<sl::Camera>()->farClipPlane = 1500;
  rig.intro = intro;
  auto* handOver = intro->AddComponent<Camera_321>();
  handOver->mainCamera = rig.mainCamera;
  handOver->secondWaitTime = 2.5f;  // back behind the car half a second before GO
  intro->AddComponent<RandomLerp>();
  rig.mainCamera->SetActive(false);

  rig.winPivot = e.CreateObject("Win Cut Scene Pivot");
  GameObject* win = Child(e, "Win Cut Scene Camera", rig.winPivot, {0, 2.2f, -9});
  auto* winCamera = win->AddComponent<sl::Camera>();
  winCamera->fieldOfView = 55;
  winCamera->farClipPlane = 1500;
  rig.winCutScene = win->AddComponent<Level1CutScene>();
  rig.winCutScene->pivot = rig.winPivot;
  rig.winCutScene->playerCameraMain = camera;
  rig.winPivot->SetActive(false);
  return rig;
}

/// Switches its objects on when its own object is switched on: cues that ride on an object the
/// race shows at the right moment (the win's finish flag starts the win orbit).
class CueOnEnable : public sl::Component {
 public:
  std::vector<sl::Ref<GameObject>> objects;
  void OnEnable() override {
    for (const auto& o : objects)
      if (GameObject* g = o.Get()) g->SetActive(true);
  }
};

// ---------------------------------------------------------------- the cars

GameObject* TireMark(sl::Engine& e) {
  GameObject* mark = e.CreateObject("TireMark");
  Block(e, "Rubber", mark, {0, -0.39f, -1.3f}, {1.6f, 0.005f, 1.2f}, Color(0.05f, 0.05f, 0.05f, 0.8f));
  return mark;
}

/// The player's car: the car data's car with the race controls, and a lane keeper that steers by
/// the shared route. The route driver would back up and jump the car along the route whenever
/// the player leaves it standing, so it is told never to.
sl::Factory PlayerCar(const CarSpec& spec) {
  return [spec](sl::Engine& e) {
    GameObject* car = BuildCar(e, spec, "Player");
    auto* inputs = car->AddComponent<Car_Inputs_Custom>();
    inputs->Early_Shift_Value = spec.Early_Shift_Value;
    inputs->Late_Shift_Value = spec.Late_Shift_Value;
    inputs->tireMarks = TireMark;
    auto* driver = car->AddComponent<CustomFollowAI>();
    driver->route = &GameManager::_target;
    driver->stopTimeReverse = 1e9f;
    driver->resetReverseCount = -1;
    // A glow on the road under the car, kept there by its own ray each physics step. It is placed
    // before the step moves the car, so it trails by a step's travel; being shorter than the car
    // keeps that trail under the body.
    GameObject* glow = e.CreateObject("Car Glow");
    Block(e, "Light", glow, {0, 0, 0}, {spec.bodySize.x + 0.15f, 0.005f, spec.bodySize.z - 1.2f},
          Color(0.02f, 0.09f, 0.2f))
        ->GetComponent<sl::MeshRenderer>()
        ->emission = 0.12f;
    auto* hug = glow->AddComponent<CarGlow>();
    hug->RaycatOrigin = car;
    hug->offset = {0, 0.1f, 0};
    hug->tempOffset = {0, 0.006f, 0};
    GameObject* smoke = Child(e, "TireSmoke", car, {0, 0.2f, spec.rear.z});
    for (float x : {-spec.rear.halfTrack, spec.rear.halfTrack}) {
      auto* puff = Child(e, "Smoke", smoke, {x, 0, 0})->AddComponent<sl::ParticleSystem>();
      puff->emissionRate = 40;
      // The launch gauge plays the smoke while the engine revs and stops with the gauge at the
      // start; short bursts make it die away on its own then.
      puff->loop = false;
      puff->duration = 0.8f;
    }
    return car;
  };
}

/// One opponent slot: a car from the car data tagged "AI", shifting by itself, with its driver
/// and recorder; a jet also carries its (switched off) flight. Authored switched off: the race
/// session switches on the one its level needs.
GameObject* BuildOpponent(sl::Engine& e, const CarSpec& spec, const OpponentSlotInfo& slot, GameObject* route,
                          GameManager& gm) {
  GameObject* car = BuildCar(e, spec, "AI");
  car->name = (slot.jet ? "Jet " : "Opponent ") + std::to_string(slot.slot);
  // On the road: the race stands it on its springs.
  car->transform.SetPosition({strip::kRivalLaneX, 0, strip::kStagingZ});
  auto* gearbox = car->GetComponentInChildren<GearboxTransmission>(true);
  gearbox->automatic = true;
  if (slot.power > 0)
    if (auto* motor = car->GetComponentInChildren<GasMotor>(true)) motor->power = slot.power;
  auto* root = car->GetComponent<VehicleParent>();
  root->brakeIsReverse = true;
  auto* assist = car->GetComponent<VehicleAssist>();
  assist->rollSpeedThreshold = 2;
  assist->autoRollOver = true;
  assist->steerRollOver = true;
  assist->rollCheckDistance = 2;

  auto* driver = car->AddComponent<FollowAI>();
  driver->target = route;
  driver->speed = slot.speed;
  driver->stopTimeReverse = 2;  // a launch is slow for a moment, not stuck
  driver->reverseAttemptTime = 1;
  driver->resetReverseCount = 1;
  driver->rollResetTime = 3;
  auto* recorder = car->AddComponent<AI_Controller>();
  recorder->VP = root;
  recorder->aiValues = &gm.opponentValues;

  if (slot.jet) {
    auto* fly = car->AddComponent<FlyJet>();
    fly->SetEnabled(false);  // the take-off zone switches it on
    fly->FlyUpliftSpeed = 2;
    if (slot.jetSpeedUp > 0) fly->planeHorizontalSpeed = slot.jetSpeedUp;
    fly->_rb = car->GetComponent<sl::Rigidbody>();
    fly->_vehicleParent = root;
    fly->_vehicleAssist = assist;
    fly->_followAI = driver;
    fly->_aicontroller = recorder;
    fly->_gasmotor = car->GetComponentInChildren<GasMotor>(true);
    fly->_steeringControl = car->GetComponentInChildren<SteeringControl>(true);
    fly->_gearboxtransmisstion = gearbox;
    const std::vector<Suspension*> corners = car->GetComponentsInChildren<Suspension>(true);
    sl::Ref<Suspension>* slots[] = {&fly->_suspension_1, &fly->_suspension_2, &fly->_suspension_3, &fly->_suspension_4};
    for (std::size_t i = 0; i < corners.size() && i < 4; ++i) {
      *slots[i] = corners[i];
      fly->_objectsToBeOff.emplace_back(&corners[i]->gameObject);
    }
    const float halfLength = spec.bodySize.z * 0.5f;
    Block(e, "Wings", car, {0, spec.bodyClearance + 0.5f, -0.3f}, {6.5f, 0.08f, 1.4f}, palette::kWall);
    Block(e, "Tail Fin", car, {0, spec.bodyClearance + 1.3f, -halfLength + 0.4f}, {0.08f, 1.2f, 0.9f}, palette::kWall);
    for (float x : {-0.45f, 0.45f}) {
      GameObject* flame = Child(e, "Afterburner", car, {x, spec.bodyClearance + 0.4f, -halfLength - 0.2f});
      auto* ps = flame->AddComponent<sl::ParticleSystem>();
      ps->playOnAwake = true;
      ps->emissionRate = 120;
      flame->SetActive(false);
      fly->_objectsToBeOn.emplace_back(flame);
    }
  }
  car->SetActive(false);
  return car;
}

// ---------------------------------------------------------------- the interface

/// Interface elements on the 1024 × 576 canvas. Positions are offsets of the element's centre
/// from its anchor point in the parent (x right, y up).
class Layout {
 public:
  explicit Layout(sl::Engine& engine) : e_(engine) {}

  GameObject* Element(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position, Vector2 size,
                      bool active = true) {
    return sl::ui::AnchoredElement(e_, name, parent, anchor, position, size, active);
  }
  GameObject* Full(const std::string& name, GameObject* parent, bool active = true) {
    GameObject* o = sl::ui::FullScreen(e_, name, parent);
    o->SetActive(active);
    return o;
  }
  static sl::Image* Picture(GameObject* o, const std::string& sprite, Color color) {
    return sl::ui::Fill(o, color, sprite);
  }
  static sl::Text* Words(GameObject* o, const std::string& text, float size, Color color = palette::kText) {
    return sl::ui::Words(o, text, size, color);
  }
  sl::Text* Label(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position, Vector2 size,
                  const std::string& text, float fontSize, Color color = palette::kText, bool active = true) {
    return Words(Element(name, parent, anchor, position, size, active), text, fontSize, color);
  }
  /// A label on a dark plate of its own, for texts over the 3D scene, which can be any colour.
  /// Returns the plate; the text fills it.
  GameObject* Plated(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position, Vector2 size,
                     const std::string& text, float fontSize, Color color = palette::kText, bool active = true) {
    GameObject* plate = Element(name, parent, anchor, position, size, active);
    Picture(plate, "panel", palette::kPanel)->raycastTarget = false;
    Label("Text", plate, kCentre, {0, 0}, size, text, fontSize, color);
    return plate;
  }
  /// A button with its label; the caller binds its events.
  sl::Button* Button(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position, Vector2 size,
                     const std::string& label, Color color = palette::kButton) {
    GameObject* o = Element(name, parent, anchor, position, size);
    Picture(o, "button", color);
    auto* b = o->AddComponent<sl::Button>();
    Label("Label", o, kCentre, {0, 0}, size, label, size.y > 70 ? 26.0f : 19.0f);
    return b;
  }

  static constexpr Vector2 kCentre{0.5f, 0.5f};
  static constexpr Vector2 kTop{0.5f, 1};
  static constexpr Vector2 kBottom{0.5f, 0};
  static constexpr Vector2 kTopLeft{0, 1};
  static constexpr Vector2 kTopRight{1, 1};
  static constexpr Vector2 kBottomLeft{0, 0};
  static constexpr Vector2 kBottomRight{1, 0};

 private:
  sl::Engine& e_;
};

/// Keyboard keys that press `widget` as a tap would.
template <class W>
W* Keys(W* widget, std::initializer_list<sl::Key> keys) {
  widget->gameObject.template AddComponent<sl::KeyShortcut>()->keys = keys;
  return widget;
}

/// Switches `o` off `seconds` after each time it is shown: flashes and banners that the race only
/// ever switches on.
AutoObject* Flash(GameObject* o, float seconds) {
  auto* off = o->AddComponent<AutoObject>();
  off->Time = seconds;
  off->Deactivate_This = true;
  return off;
}

/// The results read-out on the win panel: a line for each racer, and the level's best time.
GameEndValues* ResultLines(Layout& l, GameObject* panel, float top, const std::string& rival) {
  auto* values = panel->AddComponent<GameEndValues>();
  racerInfo* lines[] = {&values->playerInfo, &values->opponentInfo};
  const char* names[] = {"Player", "Rival"};
  for (int i = 0; i < 2; ++i) {
    const float y = top - 44.0f * static_cast<float>(i);
    const std::string w = names[i];
    // The columns end short of the right edge's ad rectangle on the narrowest (1024-unit) canvas.
    lines[i]->player_Name =
        l.Label(w + " Name", panel, Layout::kCentre, {-230, y}, {200, 36}, i == 0 ? "You" : rival, 22);
    lines[i]->race_Time = l.Label(w + " Time", panel, Layout::kCentre, {-30, y}, {170, 36}, "", 22);
    lines[i]->top_Speed = l.Label(w + " Top Speed", panel, Layout::kCentre, {135, y}, {150, 36}, "", 22);
  }
  l.Label("Best Label", panel, Layout::kCentre, {-230, top - 92}, {200, 30}, "BEST", 18, palette::kGold);
  values->best_Record =
      l.Label("best_Record", panel, Layout::kCentre, {-30, top - 92}, {170, 30}, "", 18, palette::kGold);
  return values;
}

/// The keyboard, as the pre-race panel shows it (the README lists the same).
constexpr const char* kKeyboardHelp[] = {"Keys: W/Up gas   Space/E shift up   Q/Down shift down",
                                         "Return start now   P pause   C camera   Esc exit"};

struct Interface {
  UIController* ui = nullptr;
  sl::Text* speed = nullptr;
  sl::Text* gear = nullptr;
  sl::Slider* boost = nullptr;
  sl::Text* countdown = nullptr;
  sl::Text* coins = nullptr;
  GameObject* shiftBlinker = nullptr;
  GameObject* finalFlag = nullptr;
  GameObject* finishBanner = nullptr;
};

/// What each part of the interface is built with: the canvas, its controller and the race.
struct InterfaceBuild {
  sl::Engine& e;
  Layout& l;
  GameObject* canvas;
  UIController& ui;
  GameManager& gm;
  Interface& out;
};

/// An end panel: full screen, dimmed, with its title.
GameObject* EndPanel(InterfaceBuild& b, const std::string& name, const std::string& title, Color titleColor) {
  GameObject* p = b.l.Full(name, b.canvas, false);
  Layout::Picture(p, "", palette::kDim);
  b.l.Label("Title", p, Layout::kCentre, {0, 190}, {600, 70}, title, 54, titleColor);
  return p;
}

void Bind(sl::Button* button, std::function<void()> handler) { button->onClick.AddListener(std::move(handler)); }

/// The head-up display: race clock, position, progress bars, pause and camera buttons, GAS and the
/// gear buttons. Returns it.
GameObject* BuildHud(InterfaceBuild& b) {
  Layout& l = b.l;
  GameObject* canvas = b.canvas;
  UIController& ui = b.ui;
  Interface& out = b.out;
  GameObject* hud = l.Full("InGame", canvas);
  ui.InGame = hud;
  GameObject* clock = l.Element("Clock", hud, Layout::kTop, {0, -36}, {240, 52});
  Layout::Picture(clock, "panel", palette::kPanel)->raycastTarget = false;
  ui.Txt_TimerText = l.Label("Txt_TimerText", clock, Layout::kCentre, {0, 0}, {240, 52}, "00 : 00", 40);
  GameObject* position = l.Element("Position", hud, Layout::kTopLeft, {74, -46}, {120, 72});
  Layout::Picture(position, "panel", palette::kPanel)->raycastTarget = false;
  ui.Txt_Position = l.Label("Txt_Position", position, Layout::kCentre, {-18, 0}, {56, 64}, "1", 52);
  ui.Txt_Suffix = l.Label("Txt_Suffix", position, Layout::kCentre, {28, 12}, {44, 30}, "st", 22);

  GameObject* progress = l.Element("Progress", hud, Layout::kTop, {0, -100}, {450, 44});
  Layout::Picture(progress, "panel", palette::kPanel);
  const auto bar = [&](const std::string& name, const std::string& label, float y, Color color) {
    l.Label(name + " Label", progress, Layout::kCentre, {-194, y}, {50, 18}, label, 13);
    Layout::Picture(l.Element(name + " Track", progress, Layout::kCentre, {24, y}, {370, 12}), "pill",
                    Color(1, 1, 1, 0.15f));
    sl::Image* fill = Layout::Picture(l.Element(name, progress, Layout::kCentre, {24, y}, {370, 12}), "pill", color);
    fill->fillMethod = sl::Image::FillMethod::Horizontal;
    fill->SetFillAmount(0);
    return fill;
  };
  ui.Player_Distance = bar("Player_Distance", "YOU", 9, palette::kGreen);
  ui.Enemy_Distance = bar("Enemy_Distance", "RIVAL", -9, palette::kRed);

  sl::Button* pause = l.Button("Btn_Pause", hud, Layout::kTopRight, {-44, -44}, {56, 56}, "II");
  pause->onClick.AddListener([&ui] { ui.Pause_Btn(); });
  Keys(pause, {sl::Key::P});  // Escape is the back key: the exit prompt's, never the pause
  ui.Btn_Pause = &pause->gameObject;
  GameObject* camButton =
      &Keys(l.Button("camChange_btn", hud, Layout::kTopRight, {-112, -44}, {56, 56}, "CAM"), {sl::Key::C})->gameObject;
  camButton->SetActive(false);
  ui.camChange_btn = camButton;

  sl::Button* gas =
      l.Button(kAcceleratorButton, hud, Layout::kBottomRight, {-122, 122}, {170, 170}, "GAS", palette::kGas);
  gas->gameObject.GetComponent<sl::Image>()->sprite = "circle";
  Keys(gas, {sl::Key::W, sl::Key::UpArrow});
  GameObject* gasObject = &gas->gameObject;
  gas->onPointerDown.AddListener([&ui, gasObject] { ui.Btn_Accelerate_Down(gasObject); });
  gas->onPointerUp.AddListener([&ui, gasObject] { ui.Btn_Accelerate_Up(gasObject); });

  out.shiftBlinker = l.Element("Shift Blinker", hud, Layout::kBottomLeft, {122, 200}, {200, 170}, false);
  Layout::Picture(out.shiftBlinker, "glow", Color(1, 0.9f, 0.3f, 0.55f));
  GameObject* gears = l.Element("gear_btn", hud, Layout::kBottomLeft, {122, 150}, {190, 250}, false);
  ui.gear_btn = gears;
  sl::Button* up = l.Button(kGearUpButton, gears, Layout::kCentre, {0, 50}, {160, 130}, "");
  Layout::Picture(l.Element("Arrow", &up->gameObject, Layout::kCentre, {0, 14}, {56, 56}), "arrow_up", palette::kText)
      ->raycastTarget = false;
  l.Label("Shift Label", &up->gameObject, Layout::kCentre, {0, -40}, {150, 28}, "SHIFT UP", 20);
  up->onClick.AddListener([&ui] { ui.Btn_GearUp(); });
  Keys(up, {sl::Key::Space, sl::Key::E});
  sl::Button* down = l.Button(kGearDownButton, gears, Layout::kCentre, {0, -82}, {130, 60}, "DOWN");
  down->onClick.AddListener([&ui] { ui.Btn_GearDown(); });
  Keys(down, {sl::Key::Q, sl::Key::DownArrow});
  ui.gearUpText = l.Plated("gearUpText", gears, Layout::kCentre, {0, 130}, {220, 28}, "SHIFT IN THE GREEN", 17,
                           palette::kGold, false);
  return hud;
}

/// The shift prompts, the judgements, the start hint and the countdown, on the head-up display.
void BuildPrompts(InterfaceBuild& b, GameObject* hud) {
  Layout& l = b.l;
  UIController& ui = b.ui;
  GameManager& gm = b.gm;
  Interface& out = b.out;
  // The race texts each have a place of their own, clear of each other and of the player's car.
  // From the intro to the chase the cameras show the car in the middle of the screen, within
  // about 0.31..0.71 of its height and 0.32..0.62 of its width, so the texts go above it (the shift
  // prompts, just under the progress bars), beside it (the judgements on the left; "GET READY"
  // and the tutorial's prompt on the right, where only the rival may be) and below it (the
  // countdown, between the gauge and GAS). Heights beside the car are fractions of the screen
  // because the car's place on screen is.
  const auto at = [&](const std::string& name, const std::string& text, Vector2 anchor, Vector2 offset, Vector2 size,
                      float fontSize,
                      Color color) { return l.Plated(name, hud, anchor, offset, size, text, fontSize, color, false); };
  constexpr Vector2 kPrompts{0, -148};
  constexpr Vector2 kPromptSize{520, 40};
  constexpr Vector2 kBesideTheCar{0.5f, 0.555f};
  ui.Shift_Early_Prompt =
      at("Shift_Early_Prompt", "GET SET TO SHIFT", Layout::kTop, kPrompts, kPromptSize, 26, palette::kBlue);
  ui.Shift_Perfect_Prompt =
      at("Shift_Perfect_Prompt", "SHIFT NOW!", Layout::kTop, kPrompts, kPromptSize, 34, palette::kGreen);
  ui.Shift_Late_Prompt =
      at("Shift_Late_Prompt", "SHIFT UP! OVER-REVVING", Layout::kTop, kPrompts, kPromptSize, 26, palette::kRed);
  ui.Gear_Prompt = at("Gear_Prompt", "Tap SHIFT UP while the needle is green", {0.5f, 0.44f}, {330, 0}, {300, 54}, 18,
                      palette::kGold);
  // One place for every judgement: the race shows one at a time there.
  const auto judgement = [&](const std::string& name, const std::string& text, Color color, float seconds = 1) {
    GameObject* o = at(name, text, kBesideTheCar, {-330, 0}, {300, 48}, 32, color);
    Flash(o, seconds);
    return o;
  };
  ui.Early_Obj = judgement("Early_Obj", "EARLY SHIFT", palette::kOrange);
  ui.Perfect_Obj = judgement("Perfect_Obj", "PERFECT SHIFT!", palette::kGreen);
  ui.Late_Obj = judgement("Late_Obj", "LATE SHIFT", palette::kRed);
  gm.perfectLaunchObj = judgement("Perfect Launch", "PERFECT LAUNCH!", palette::kGreen, 1.5f);
  // The launch's own call shares the slot: it is up only before the start, the judgements after.
  gm.launchPromptObj =
      at("Launch_Prompt", "GREEN! HOLD TILL GO", kBesideTheCar, {-330, 0}, {300, 48}, 26, palette::kGreen);
  ui.Get_Ready = at("Get_Ready", "GET READY", kBesideTheCar, {330, 0}, {300, 48}, 32, palette::kBlue);
  Flash(ui.Get_Ready.Get(), 0.8f);

  // The launch hint takes the gear buttons' corner until they come up at the start.
  GameObject* startBar = l.Element("Start_Bar", hud, Layout::kBottomLeft, {200, 96}, {370, 110});
  Layout::Picture(startBar, "panel", palette::kPanel);
  l.Label("Hint", startBar, Layout::kCentre, {0, 36}, {360, 24}, "Hold GAS to rev the engine.", 16);
  l.Label("Hint 2", startBar, Layout::kCentre, {0, 14}, {360, 24}, "Needle in the green at GO: perfect launch", 16,
          palette::kGreen);
  l.Label("Keys", startBar, Layout::kCentre, {0, -14}, {360, 20}, kKeyboardHelp[0], 13, palette::kBlue);
  l.Label("Keys 2", startBar, Layout::kCentre, {0, -34}, {360, 20}, kKeyboardHelp[1], 13, palette::kBlue);
  ui.Start_Bar = startBar;
  // The countdown's plate shows only while it has something to say (the start animation sees to it).
  GameObject* countdown =
      l.Plated("Countdown", hud, Layout::kBottom, {205, 100}, {150, 90}, "", 72, palette::kGold, false);
  out.countdown = countdown->GetComponentInChildren<sl::Text>(true);
}

/// The level's texts at the start.
void BuildLevelStart(InterfaceBuild& b) {
  Layout& l = b.l;
  GameObject* canvas = b.canvas;
  UIController& ui = b.ui;
  GameObject* start = l.Element("Level_Start", canvas, Layout::kTop, {0, -186}, {700, 92});
  Layout::Picture(start, "panel", palette::kPanel);
  start->AddComponent<sl::Button>()->onClick.AddListener([&ui] { ui.Btn_LevelStart(); });  // a tap dismisses it
  ui.Level_Start = start;
  ui.Txt_Chapter = l.Label("Txt_Chapter", start, Layout::kCentre, {0, 28}, {680, 26}, "", 19, palette::kGold);
  ui.Txt_LvlDescription = l.Label("Txt_LvlDescription", start, Layout::kCentre, {0, 2}, {680, 24}, "", 14);
  ui.Txt_Task = l.Label("Txt_Task", start, Layout::kCentre, {0, -26}, {680, 26}, "", 18);
  // The level's texts show while the intro camera does; the camera behind the car that follows
  // shows the car where the panel is.
  Flash(start, 3);
}

void BuildFinish(InterfaceBuild& b) {
  Layout& l = b.l;
  GameObject* canvas = b.canvas;
  Interface& out = b.out;
  // The finish: a flag when the win sequence begins (the head-up display is gone by then), and
  // the banner that comes before the end panels, under them.
  out.finalFlag = l.Element("Final Flag", canvas, Layout::kTop, {0, -166}, {320, 60}, false);
  Layout::Picture(out.finalFlag, "panel", palette::kPanel);
  l.Label("Text", out.finalFlag, Layout::kCentre, {0, 0}, {310, 56}, "FINISH!", 40, palette::kGold);
  Flash(out.finalFlag, 7);  // until the banner comes
  out.finishBanner = l.Element("levelFinishShashka", canvas, Layout::kCentre, {0, 60}, {540, 130}, false);
  Layout::Picture(out.finishBanner, "panel", palette::kPanel);
  auto* wipe = out.finishBanner->AddComponent<GameEndingAnim>();
  sl::Image* picture = Layout::Picture(l.Element("Picture", out.finishBanner, Layout::kCentre, {0, 0}, {520, 112}),
                                       "finish_win", palette::kAmber);
  picture->fillMethod = sl::Image::FillMethod::Horizontal;
  picture->SetFillAmount(0);
  wipe->textImage = picture;
  wipe->imagesOfFinish = {"finish_win", "finish_lose"};
  l.Label("Text", out.finishBanner, Layout::kCentre, {0, 0}, {530, 110}, "FINISH", 70, palette::kText);
  Flash(out.finishBanner, 5);  // it has played when the end panel comes up
}

/// The restricted-area prompt.
void BuildRestrictPrompt(InterfaceBuild& b) {
  Layout& l = b.l;
  GameObject* canvas = b.canvas;
  UIController& ui = b.ui;
  GameObject* restrict = l.Element("RestrictPrompt", canvas, Layout::kCentre, {0, -20}, {470, 60}, false);
  Layout::Picture(restrict, "panel", Color(0.5f, 0.08f, 0.05f, 0.85f));
  l.Label("Text", restrict, Layout::kCentre, {0, 0}, {460, 50}, "AREA NOT AVAILABLE", 28);
  ui.RestrictPrompt = restrict;
}

/// The rival's name as the race session takes it at its start (the menu's choice, else the level's).
std::string RivalName(const GameplayContent& content) {
  std::string rival = MainMenuStatics::opponentName;
  if (rival.empty())
    if (const LevelInfo* level = content.levels->Level(GameManager::CurrentLevelNo)) rival = level->rival;
  if (rival.empty()) rival = "Rival";
  return rival;
}

/// The win panel: results, prize and coins, restart, next level and menu.
void BuildWinPanel(InterfaceBuild& b, const std::string& rival) {
  sl::Engine& e = b.e;
  Layout& l = b.l;
  UIController& ui = b.ui;
  Interface& out = b.out;
  GameObject* won = EndPanel(b, "Level_Complete", "YOU WIN!", palette::kGold);
  ResultLines(l, won, 110, rival);
  l.Label("Prize Label", won, Layout::kCentre, {-70, -30}, {160, 36}, "PRIZE", 24, palette::kGold);
  out.coins = l.Label("coinsWinText", won, Layout::kCentre, {60, -30}, {120, 36}, "200", 24, palette::kGold);
  l.Label("Coins Label", won, Layout::kCentre, {-70, -72}, {160, 36}, "COINS", 24, palette::kGold);
  auto* coins = won->AddComponent<CoinMeter>();
  coins->coinText = l.Label("Coins", won, Layout::kCentre, {60, -72}, {120, 36}, "", 24, palette::kGold);
  if (sl::Store* store = e.GetStore()) coins->totalCoins = SavedProgress(*store).Coins();  // before this race's prize
  auto* ching = won->AddComponent<sl::AudioSource>();
  ching->clip = sl::MakeClip("coin", 0.3f);
  ching->loop = true;
  coins->coinChangeSound = ching;
  Bind(Keys(l.Button("Btn_Restart", won, Layout::kCentre, {-190, -190}, {160, 60}, "RESTART (R)"), {sl::Key::R}),
       [&ui] { ui.Btn_Restart(); });
  Bind(Keys(l.Button("Btn_NextLevel", won, Layout::kCentre, {0, -190}, {160, 60}, "NEXT (N)"),
            {sl::Key::N, sl::Key::Return}),
       [&ui] { ui.LoadNextLevel(); });
  Bind(Keys(l.Button("Btn_MainMenu", won, Layout::kCentre, {190, -190}, {160, 60}, "MENU (M)"), {sl::Key::M}),
       [&ui] { ui.GoToMainMenu(); });
  ui.Level_Complete = won;
}

/// The retry wait on the loss panel: the time to the next try and the video that skips it.
void BuildRetryWait(InterfaceBuild& b, GameObject* lost) {
  Layout& l = b.l;
  UIController& ui = b.ui;
  GameObject* lives = l.Element("_go_Lifetimer", lost, Layout::kCentre, {0, -40}, {440, 150}, false);
  Layout::Picture(lives, "panel", palette::kPanel);
  l.Label("Text", lives, Layout::kCentre, {0, 50}, {430, 30}, "Too many losses in a row. Next try in", 18);
  auto* wait = lives->AddComponent<LifeTimer>();
  wait->_txtTimer = l.Label("Timer", lives, Layout::kCentre, {0, 14}, {200, 40}, "00:05:00", 30, palette::kGold);
  wait->_uic = &ui;
  const sl::Ref<LifeTimer> waitRef = wait;
  Bind(Keys(l.Button("WatchRewardedVideoToUnlockLevel", lives, Layout::kCentre, {0, -40}, {380, 50},
                     "WATCH A VIDEO TO RACE NOW (V)", palette::kGas),
            {sl::Key::V}),
       [waitRef] {
         if (LifeTimer* t = waitRef.Get()) t->WatchRewardedVideoToUnlockLevel();
       });
  GameObject* noVideo = l.Element("_go_VideoNotAvailable", lives, Layout::kCentre, {0, -40}, {400, 50}, false);
  Layout::Picture(noVideo, "panel", Color(0.5f, 0.08f, 0.05f, 0.95f));
  l.Label("Text", noVideo, Layout::kCentre, {0, 0}, {390, 44}, "No video right now. Try again soon.", 18);
  wait->_go_VideoNotAvailable = noVideo;
  ui._go_Lifetimer = lives;
}

/// The loss panel: the task, retry and menu, and the retry wait.
void BuildLossPanel(InterfaceBuild& b, const std::string& rival) {
  Layout& l = b.l;
  UIController& ui = b.ui;
  GameObject* lost = EndPanel(b, "Level_Fail", "YOU LOST", palette::kRed);
  l.Label("Task", lost, Layout::kCentre, {0, 110}, {600, 36}, "Shift in the green and beat " + rival, 22);
  sl::Button* retry =
      Keys(l.Button("_btn_RestartFromFail", lost, Layout::kCentre, {-100, -190}, {180, 60}, "RETRY (R)"),
           {sl::Key::R, sl::Key::Return});
  Bind(retry, [&ui] { ui.Btn_Restart(); });
  ui._btn_RestartFromFail = retry;
  Bind(Keys(l.Button("Btn_MainMenu", lost, Layout::kCentre, {100, -190}, {180, 60}, "MENU (M)"), {sl::Key::M}),
       [&ui] { ui.GoToMainMenu(); });
  BuildRetryWait(b, lost);
  ui.Level_Fail = lost;
}

void BuildPausePanel(InterfaceBuild& b) {
  Layout& l = b.l;
  UIController& ui = b.ui;
  GameObject* pausePanel = EndPanel(b, "Level_Pause", "PAUSED", palette::kText);
  Bind(Keys(l.Button("Btn_Resume", pausePanel, Layout::kCentre, {0, 40}, {220, 64}, "RESUME (P)"), {sl::Key::P}),
       [&ui] { ui.Btn_Resume(); });
  Bind(Keys(l.Button("Btn_Restart", pausePanel, Layout::kCentre, {0, -40}, {220, 64}, "RESTART (R)"), {sl::Key::R}),
       [&ui] { ui.Btn_Restart(); });
  Bind(Keys(l.Button("Btn_MainMenu", pausePanel, Layout::kCentre, {0, -120}, {220, 64}, "MENU (M)"), {sl::Key::M}),
       [&ui] { ui.GoToMainMenu(); });
  ui.Level_Pause = pausePanel;
}

/// The tutorial's end panel.
void BuildTutorialPanel(InterfaceBuild& b) {
  Layout& l = b.l;
  UIController& ui = b.ui;
  GameObject* trained = EndPanel(b, "Toturial_level", "TRAINING COMPLETE", palette::kGold);
  b.l.Label("Next", trained, Layout::kCentre, {0, 60}, {700, 36}, "You are ready for your first rival.", 24);
  // Racing on opens the garage, where the level map with the first race is one step away.
  Bind(Keys(l.Button("Btn_StartRacing", trained, Layout::kCentre, {-130, -150}, {230, 64}, "START RACING (N)",
                     palette::kGas),
            {sl::Key::N, sl::Key::Return}),
       [&ui] { ui.LoadNextLevel(); });
  Bind(Keys(l.Button("Btn_Continue", trained, Layout::kCentre, {130, -150}, {230, 64}, "MENU (M)"), {sl::Key::M}),
       [&ui] { ui.GoToMainMenu(); });
  ui.Toturial_level = trained;
}

/// The tutorial focus overlay, the loading screen and the fade the scene opens with.
void BuildOverlays(InterfaceBuild& b) {
  Layout& l = b.l;
  GameObject* canvas = b.canvas;
  UIController& ui = b.ui;
  GameObject* focus = l.Full("FocusPanel", canvas, false);
  Layout::Picture(focus, "", Color(0, 0, 0, 0.6f));
  ui.FocusPanel = focus;

  GameObject* loading = l.Full("Level_Load", canvas, false);
  Layout::Picture(loading, "", Color::Black());
  l.Label("Text", loading, Layout::kCentre, {0, 0}, {400, 60}, "LOADING...", 36);
  ui.Level_Load = loading;

  // The scene opens from black: the race start step plays this fade's toggle once.
  GameObject* fade = l.Full("FadePanel", canvas);
  Layout::Picture(fade, "", Color::Black())->raycastTarget = false;
  fade->AddComponent<sl::CanvasGroup>();
  auto* tween = fade->AddComponent<sl::PanelTween>();
  tween->animateAlpha = true;
  tween->startsOpen = true;
  tween->deactivateWhenClosed = true;
  tween->duration = 1;
  ui.FadePanel = fade;
}

Interface BuildInterface(sl::Engine& e, GameManager& gm, const GameplayContent& content) {
  Layout l(e);
  Interface out;
  GameObject* canvas = e.CreateObject("Canvas");
  canvas->AddComponent<sl::Canvas>();
  UIController& ui = *canvas->AddComponent<UIController>();
  out.ui = &ui;
  InterfaceBuild b{e, l, canvas, ui, gm, out};

  // Built in this order, which is their order on the canvas.
  GameObject* hud = BuildHud(b);
  BuildPrompts(b, hud);
  const GaugeReadouts gauges = BuildGauges(e, canvas, ui);
  out.speed = gauges.speed;
  out.gear = gauges.gear;
  out.boost = gauges.boost;
  BuildLevelStart(b);
  BuildFinish(b);
  BuildRestrictPrompt(b);
  const std::string rival = RivalName(content);
  BuildWinPanel(b, rival);
  BuildLossPanel(b, rival);
  BuildPausePanel(b);
  BuildTutorialPanel(b);
  BuildOverlays(b);
  return out;
}

/// When the start animation shows GO, s into its clip.
constexpr float kCountdownGo = 3;

/// The start animation: the 3-2-1 countdown with its beeps, released by the race session at the
/// end of its hold. Its first event switches on the countdown (_321, which takes the Return key
/// from then on) and its event at GO asks for the start.
GameObject* BuildStartAnimation(sl::Engine& e, sl::Text* countdown, GameObject* startRig, VehicleMenu* spawner) {
  GameObject* anim = e.CreateObject("Starting_Anim");
  auto* placement = anim->AddComponent<Starting_Anim>();
  placement->CutScene = startRig;
  placement->_VehicleMenu = spawner;
  auto* beeps = anim->AddComponent<sl::AudioSource>();
  beeps->clip = sl::MakeClip("beep", 0.3f);
  const sl::AudioClipRef go = sl::MakeClip("go", 0.7f);

  GameObject* counter = Child(e, "321", anim);
  auto* countdown321 = counter->AddComponent<_321>();
  counter->SetActive(false);

  auto* animator = anim->AddComponent<sl::Animator>();
  const sl::Ref<sl::Text> text = countdown;
  const sl::Ref<sl::AudioSource> sound = beeps;
  const auto show = [text, sound](const char* s, const sl::AudioClipRef& clip) {
    return [text, sound, s, clip] {
      if (sl::Text* t = text.Get()) {
        t->text = s;
        if (sl::Transform* plate = t->transform.Parent()) plate->gameObject.SetActive(*s != '\0');
      }
      if (sl::AudioSource* a = sound.Get(); a && clip) a->PlayOneShot(clip);
    };
  };
  const sl::Ref<GameObject> counterRef = counter;
  const sl::Ref<_321> request = countdown321;
  constexpr float kCountdown = kCountdownGo;
  animator->AddClip({"Countdown",
                     kCountdown + 1,
                     false,
                     {{0.001f,
                       [counterRef] {
                         if (GameObject* c = counterRef.Get()) c->SetActive(true);
                       }},
                      {0.001f, show("3", beeps->clip)},
                      {1, show("2", beeps->clip)},
                      {2, show("1", beeps->clip)},
                      {kCountdown,
                       [request] {
                         if (_321* r = request.Get()) r->AnimEnd();
                       }},
                      {kCountdown, show("GO!", go)},
                      {kCountdown + 0.75f, show("", nullptr)}}});
  animator->Play("Countdown");
  return anim;
}

}  // namespace

// ---------------------------------------------------------------- the scene

void BuildGameplayScene(sl::Engine& engine, const GameplayContent& content, const GameplaySceneOptions& options) {
  if (!sl::PhysicsWorld::Of(engine)) engine.AddSystem<sl::PhysicsWorld>(engine);
  if (!engine.GetSystem<sl::UIEventSystem>()) engine.AddSystem<sl::UIEventSystem>(engine);
  if (!engine.GetSystem<sl::TweenSystem>()) engine.AddSystem<sl::TweenSystem>(engine);
  UseGamePictures(engine);

  const LevelInfo* level = content.levels->Level(GameManager::CurrentLevelNo);
  const StripBuild strip = BuildStrip(engine, StripLookForChapter(level ? level->chapter : ""));
  const CameraRig cameras = BuildCameras(engine);
  const Route playerRoute = BuildRoute(engine, "Player Route", strip::kPlayerLaneX);
  const Route rivalRoute = BuildRoute(engine, "Rival Route", strip::kRivalLaneX, level ? level->rivalPace : 1);
  const Route jetRoute = BuildRoute(engine, "Jet Route", strip::kRivalLaneX, level ? level->rivalPace : 1);

  GameObject* race = engine.CreateObject("Race");
  auto* gm = race->AddComponent<GameManager>();
  auto* distances = race->AddComponent<Distance_Calculator>();
  const Interface ui = BuildInterface(engine, *gm, content);

  GameObject* spawnPoint = engine.CreateObject("Spawner");
  spawnPoint->transform.SetPosition({strip::kPlayerLaneX, 0, strip::kStagingZ});  // on the road, as for the rival
  auto* spawner = spawnPoint->AddComponent<VehicleMenu>();
  for (const CarSpec& spec : content.cars) spawner->vehicles.push_back(PlayerCar(spec));

  GameObject* destination = engine.CreateObject("Destination");
  destination->transform.SetPosition({0, 0, strip::kFinishZ});

  RaceSession session{.race = gm,
                      .ui = ui.ui,
                      .distances = distances,
                      .spawner = spawner,
                      .chaseCamera = cameras.cameraControl,
                      .winCutScene = cameras.winCutScene,
                      .mainCamera = cameras.mainCamera,
                      .firstWaypoint = playerRoute.first,
                      .destination = destination,
                      .shiftBlinker = ui.shiftBlinker,
                      .finalFlag = ui.finalFlag,
                      .finishBanner = ui.finishBanner,
                      .coinsWinText = ui.coins,
                      .levels = content.levels,
                      .speedText = ui.speed,
                      .gearText = ui.gear,
                      .boostMeter = ui.boost};
  gm->playerValues.player_Name = "You";
  gm->Start_Acc = true;        // the accelerator button drives the car
  gm->GivePlayerBoost = true;  // perfect shifts and launches boost the player ...
  gm->GiveEnemyDrag = true;    // ... and hold the rival back on every level
  gm->isToturial = options.tutorial;

  GameObject* engineSound = engine.CreateObject("Engine");
  auto* idle = engineSound->AddComponent<sl::AudioSource>();
  idle->clip = sl::MakeClip("engine", 4);
  idle->loop = true;
  idle->volume = 0.3f;  // under the cars' own engines and the countdown
  idle->playOnAwake = true;
  session.engineSound = engineSound;
  GameObject* screech = engine.CreateObject("TireScreech");
  screech->AddComponent<sl::AudioSource>()->clip = sl::MakeClip("screech", 1.2f);
  screech->SetActive(false);
  session.tireScreech = screech;
  gm->raceSounds = BuildRaceSounds(engine);
  session.startAnimation = BuildStartAnimation(engine, ui.countdown, cameras.startRig, spawner);
  session.startAnimationGo = kCountdownGo;
  strip.tree->countdown = session.startAnimation->GetComponent<sl::Animator>();
  strip.tree->countdownGo = kCountdownGo;
  session.introCamera = cameras.intro;
  if (auto* camButton = ui.ui->camChange_btn ? ui.ui->camChange_btn->GetComponent<sl::Button>() : nullptr) {
    const sl::Ref<CameraControl> chase = cameras.cameraControl;
    camButton->onClick.AddListener([chase] {
      if (CameraControl* c = chase.Get()) c->ChangeCamera();
    });
  }
  ui.finalFlag->AddComponent<CueOnEnable>()->objects.emplace_back(cameras.winPivot);

  // Only the slot the level races gets its car: the race switches on that one alone, and a body
  // of many parts per slot was most of the scene's build and teardown. The other slots stay
  // empty, so the list keeps its indices.
  GameObject* opponents = engine.CreateObject("Opponents");
  const int racedSlot = LevelTable::OpponentSlot(GameManager::CurrentLevelNo);
  for (const OpponentSlotInfo& slot : content.Opponents()) {
    if (options.tutorial) break;  // the tutorial races alone
    if (slot.slot != racedSlot) {
      session.opponents.push_back(nullptr);
      continue;
    }
    GameObject* route = slot.jet ? jetRoute.first : rivalRoute.first;
    GameObject* car = BuildOpponent(engine, content.OpponentCar(slot.slot), slot, route, *gm);
    car->transform.SetParent(&opponents->transform, true);
    session.opponents.push_back(car);
  }

  GameObject* finish = engine.CreateObject("Finish Line");
  finish->transform.SetPosition({0, 15, strip::kFinishZ + 0.5f});
  auto* zone = finish->AddComponent<sl::BoxCollider>();
  zone->isTrigger = true;
  zone->size = {16, 30, 1};  // up to 30 m: a jet flying over the line still reaches it
  auto* line = finish->AddComponent<TriggerSystem>();
  line->isToturial = options.tutorial;
  session.finishLine = line;
  GameObject* confetti = Child(engine, "Finish Confetti", finish, {0, -9, 2});
  confetti->AddComponent<sl::ParticleSystem>()->playOnAwake = true;
  confetti->SetActive(false);
  line->ObjectsToActivate.emplace_back(confetti);

  GameObject* takeOff = engine.CreateObject("Jet Take-off Zone");
  takeOff->transform.SetPosition({strip::kRivalLaneX, 1.5f, strip::kTakeOffZ});
  auto* takeOffZone = takeOff->AddComponent<sl::BoxCollider>();
  takeOffZone->isTrigger = true;
  takeOffZone->size = {4, 3, 4};  // the rival's lane only
  takeOff->AddComponent<JetDetector>()->_go_Waypoints = jetRoute.group;

  WireRaceSession(session);
}

}  // namespace game
