/*
 * Builds a complete small race for tests and brings it to a running state. Build puts the chosen
 * level and car into GameManager's statics, registers BuildScene as a scene, loads it, and then
 * picks up the spawned car's components for the tests to use. BuildScene creates the camera rig,
 * interface, spawner, opponents, countdown and finish line, collects them in a RaceSession and
 * hands that to WireRaceSession as its last step. StartRace comes after Build and runs frames
 * until the race timer is on. Because much of the race state is static, the fixture resets it both
 * when it is made and when it is destroyed.
 */
#include "race/race_fixture.h"

#include "race_ui/race_session.h"
#include "race_ui/session_statics.h"

#include <filesystem>

#include "game_data/car_data.h"
#include "platform/core/log.h"
#include "platform/tween/panel_tween.h"
#include "race/opponent/ai_controller.h"
#include "race/opponent/follow_ai.h"
#include "vehicle/cars/car_factory.h"
#include "vehicle/global_control.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/vehicle_parent.h"

namespace game::testing {

namespace {

// With `active` false the object is already off when the caller adds components to it, so their
// enable hooks wait until something switches it on.
sl::GameObject* Child(sl::Engine& e, const std::string& name, sl::GameObject* parent, bool active = true) {
  sl::GameObject* o = e.CreateObject(name, parent);
  o->SetActive(active);
  return o;
}

sl::Text* TextChild(sl::Engine& e, const std::string& name, sl::GameObject* parent) {
  return Child(e, name, parent)->AddComponent<sl::Text>();
}

sl::Image* ImageChild(sl::Engine& e, const std::string& name, sl::GameObject* parent) {
  return Child(e, name, parent)->AddComponent<sl::Image>();
}

}  // namespace

// A player car with the components the race code and this fixture look up, but no wheels or
// suspension. The collider sits on a child, so that child carries the "Player" tag as well as the
// root. The child name "Body" matters: ColliderOf searches for it.
sl::GameObject* BuildStubCar(sl::Engine& e) {
  sl::GameObject* car = e.CreateObject("StubCar");
  car->tag = "Player";
  car->AddComponent<sl::Rigidbody>();
  car->AddComponent<VehicleParent>();
  auto* inputs = car->AddComponent<Car_Inputs_Custom>();
  inputs->tireMarks = [](sl::Engine& eng) { return eng.CreateObject("TireMark"); };
  // Added so that lookups find an assist, but switched off so that it does not act on a car
  // without wheels.
  car->AddComponent<VehicleAssist>()->SetEnabled(false);
  car->AddComponent<CustomFollowAI>();
  e.CreateObject("Engine", car)->AddComponent<GasMotor>();
  sl::GameObject* bodyObj = e.CreateObject("Body", car);
  bodyObj->tag = "Player";
  bodyObj->AddComponent<sl::BoxCollider>();
  sl::GameObject* smoke = e.CreateObject("TireSmoke", car);
  smoke->AddComponent<sl::ParticleSystem>();
  e.CreateObject("Puff", smoke)->AddComponent<sl::ParticleSystem>();
  e.CreateObject("TireTrigger", car);
  return car;
}

// The opponent counterpart of the stub car: tagged "AI" on both the root and the collider's child,
// with its collider on "Body" so that ColliderOf works on it too.
sl::GameObject* BuildStubOpponent(sl::Engine& e, const std::string& name) {
  sl::GameObject* car = e.CreateObject(name);
  car->tag = "AI";
  car->AddComponent<sl::Rigidbody>();
  car->AddComponent<AI_Controller>();
  car->AddComponent<FollowAI>();
  sl::GameObject* bodyObj = e.CreateObject("Body", car);
  bodyObj->tag = "AI";
  bodyObj->AddComponent<sl::BoxCollider>();
  e.CreateObject("TireTrigger", car);
  return car;
}

// Gives null for a null car, for a car without a "Body" child and for a "Body" without a collider,
// so a car built differently leaves its caller with null instead of failing here.
sl::Collider* RaceFixture::ColliderOf(sl::GameObject* c) {
  sl::Transform* t = c ? c->transform.Find("Body") : nullptr;
  return t ? t->gameObject.GetComponent<sl::Collider>() : nullptr;
}

RaceFixture::RaceFixture(float frameSeconds) : run(frameSeconds), engine(run.GetEngine()) {
  sl::debug::SetEchoToStderr(false);
  // Statics may still hold values from an earlier test in the same process, so they are reset
  // before anything is built.
  ResetRaceSessionStatics();
  engine.SetStore(&store);
  table = std::make_shared<const LevelTable>(LevelTable::Load(std::string(SL_ASSET_DIR) + "/levels.json"));
}

RaceFixture::~RaceFixture() { ResetRaceSessionStatics(); }

void RaceFixture::Build(const RaceOptions& options) {
  // The check for an existing world keeps a second Build on the same engine from adding another
  // one.
  if (options.physics && !sl::PhysicsWorld::Of(engine)) engine.AddSystem<sl::PhysicsWorld>(engine);
  // These two are set before the load, so they are in place when the scene is built and its hooks
  // run.
  GameManager::CurrentLevelNo = options.level;
  GameManager::Car_Index = options.carIndex;
  // `options` is captured by value because the scene is built later, during RunFrames, and
  // possibly again on a reload, when the caller's object may be gone.
  engine.RegisterScene(options.scene, 1, [this, options](sl::Engine& e) { BuildScene(e, options); });
  engine.LoadScene(options.scene);
  RunFrames(1);  // the load happens at the end of this frame
  RunFrames(1);  // the scene's first frame: Start hooks
  // BuildScene has set `gm` by now. Without a spawned car, `car` becomes null and the pointers
  // below keep the values they had.
  car = gm ? gm->Current_Car.Get() : nullptr;
  if (car) {
    inputs = car->GetComponent<Car_Inputs_Custom>();
    motor = car->GetComponentInChildren<GasMotor>(true);
    body = car->GetComponent<sl::Rigidbody>();
    playerCollider = ColliderOf(car);
  }
}

// Waits at most 400 frames. At 0.02 s a frame that is 8 s, while the countdown clip calls AnimEnd
// at 3 s, about frame 150. It throws on a timeout, so a test stops here and does not go on with a
// race that is not running.
void RaceFixture::StartRace() {
  const bool started = run.RunUntil([] { return TriggerSystem::Timer; }, 400);
  if (!started) throw std::runtime_error("the race did not start");
}

// Creates objects in dependency order: the camera and interface parts first, then the spawner,
// then the session that points to them. Wiring comes last, when every field the options ask for is
// filled in.
void RaceFixture::BuildScene(sl::Engine& e, const RaceOptions& options) {
  if (options.physics) {
    sl::GameObject* road = e.CreateObject("Road");
    road->tag = "Road";
    // Centred at y = -0.5 and 1 thick, so the surface is at y = 0. Centred at z = 350 and 800
    // long, it runs from z = -50 to 750, which covers the start at 0 and the finish at 400.
    road->AddComponent<sl::BoxCollider>()->size = {40, 1, 800};
    road->transform.SetPosition({0, -0.5f, 350});
    e.CreateObject("Global Control")->AddComponent<GlobalControl>();
  }

  // Camera rig: chase camera → drift → main camera.
  sl::GameObject* rig = e.CreateObject("CameraRig");
  chase = rig->AddComponent<FakeChaseCamera>();
  chase->SetEnabled(false);
  sl::GameObject* driftObj = e.CreateObject("CameraDrift", rig);
  drift = driftObj->AddComponent<FakeDrift>();
  sl::GameObject* cam = e.CreateObject("MainCamera", driftObj);
  cam->AddComponent<sl::Camera>();
  blur = cam->AddComponent<sl::ScreenEffects>();
  boostCamera = cam->AddComponent<FakeBoostCamera>();
  shake = cam->AddComponent<FakeShake>();

  // Interface.
  sl::GameObject* canvas = e.CreateObject("Canvas");
  ui = canvas->AddComponent<RecordingUI>();
  // In-game parts start on, while result panels and prompts start off, so a test that finds one of
  // those active knows it was switched on during the run.
  ui->InGame = Child(e, "InGame", canvas);
  ui->Meter = Child(e, "Meter", canvas);
  ui->Level_Complete = Child(e, "Level_Complete", canvas, false);
  ui->Level_Fail = Child(e, "Level_Fail", canvas, false);
  ui->Toturial_level = Child(e, "Toturial_level", canvas, false);
  ui->RestrictPrompt = Child(e, "RestrictPrompt", canvas, false);
  ui->FocusPanel = Child(e, "FocusPanel", canvas, false);
  sl::GameObject* fade = Child(e, "FadePanel", canvas);
  fade->AddComponent<sl::PanelTween>();
  ui->FadePanel = fade;
  ui->Txt_Task = TextChild(e, "Txt_Task", canvas);
  ui->Txt_Chapter = TextChild(e, "Txt_Chapter", canvas);
  ui->Txt_LvlDescription = TextChild(e, "Txt_LvlDescription", canvas);
  ui->Txt_TimerText = TextChild(e, "Txt_TimerText", canvas);
  ui->Txt_Position = TextChild(e, "Txt_Position", canvas);
  ui->Txt_Suffix = TextChild(e, "Txt_Suffix", canvas);
  // Only the first entry spells out std::pair; it fixes the element type for the rest, so each
  // field listed here needs the same type as Shift_Early_Prompt. The objects all start inactive.
  for (auto [field, name] : {std::pair{&ui->Shift_Early_Prompt, "Shift_Early_Prompt"},
                             {&ui->Shift_Perfect_Prompt, "Shift_Perfect_Prompt"},
                             {&ui->Shift_Late_Prompt, "Shift_Late_Prompt"},
                             {&ui->Gear_Prompt, "Gear_Prompt"},
                             {&ui->Early_Obj, "Early_Obj"},
                             {&ui->Perfect_Obj, "Perfect_Obj"},
                             {&ui->Late_Obj, "Late_Obj"},
                             {&ui->Get_Ready, "Get_Ready"},
                             {&ui->Rpm_Meter, "Rpm_Meter"},
                             {&ui->gear_btn, "gear_btn"},
                             {&ui->camChange_btn, "camChange_btn"},
                             {&ui->gearUpText, "gearUpText"}})
    *field = Child(e, name, canvas, false);
  ui->Start_Bar = Child(e, "Start_Bar", canvas);
  ui->PerfectPatch = Child(e, "PerfectPatch", canvas);
  ui->Rpm_Needle = Child(e, "Rpm_Needle", canvas);
  ui->needle = ImageChild(e, "needle", canvas);
  ui->needle_blue = "needle_blue";
  ui->needle_green = "needle_green";
  ui->needle_red = "needle_red";
  ui->Player_Distance = ImageChild(e, "Player_Distance", canvas);
  ui->Enemy_Distance = ImageChild(e, "Enemy_Distance", canvas);
  // Both progress pictures start empty, so any fill seen later came from the race.
  ui->Player_Distance->SetFillAmount(0);
  ui->Enemy_Distance->SetFillAmount(0);

  sl::GameObject* launchMeter = Child(e, "Acceleromter_Meter", canvas);
  ui->Acceleromter_Meter = launchMeter;
  sl::GameObject* launchNeedle = Child(e, "Acceleromter_Needle", launchMeter);
  ui->Acceleromter_Needle = launchNeedle;
  launchGauge = launchNeedle->AddComponent<Needle_Rotate>();
  launchGauge->Accelerate_Lower_Limit = 300;
  launchGauge->Accelerate_Higher_Limit = 320;
  launchGauge->_AS = launchNeedle->AddComponent<sl::AudioSource>();
  launchGauge->needle = ImageChild(e, "launchNeedlePicture", launchMeter);
  launchGauge->indicator = ImageChild(e, "indicator", launchMeter);
  launchGauge->indicator->gameObject.SetActive(false);
  // The three colours and three verdicts have distinct names, so a test can tell by comparison
  // which picture the gauge shows.
  launchGauge->needleRed = "red";
  launchGauge->needleBlue = "blue";
  launchGauge->needleGreen = "green";
  launchGauge->early_indicator = "early";
  launchGauge->perfect_indicator = "perfect";
  launchGauge->late_indicator = "late";

  // Spawner.
  sl::GameObject* spawnObj = e.CreateObject("Spawner");
  // With physics the car starts 0.02 above the road surface and settles onto it; without physics
  // there is no road, and it starts at 0.5.
  spawnObj->transform.SetPosition({0, options.physics ? 0.02f : 0.5f, 0});
  spawner = spawnObj->AddComponent<VehicleMenu>();
  spawner->vehicles = options.cars;
  // Without cars in the options the list holds the same stub twice, giving entries 0 and 1.
  if (spawner->vehicles.empty()) spawner->vehicles = {BuildStubCar, BuildStubCar};

  // Race session.
  sl::GameObject* race = e.CreateObject("Race");
  gm = race->AddComponent<GameManager>();
  distances = race->AddComponent<Distance_Calculator>();
  // `levels` is left null unless the options ask for the table, so a race can also be wired
  // without one.
  RaceSession session{.race = gm,
                      .ui = ui,
                      .distances = distances,
                      .spawner = spawner,
                      .chaseCamera = chase,
                      .mainCamera = cam,
                      .levels = options.levelTable ? table : nullptr};
  gm->isToturial = options.tutorial;
  session.firstWaypoint = e.CreateObject("Waypoint 1");
  sl::GameObject* destination = e.CreateObject("Destination");
  destination->transform.SetPosition({0, 0, 400});
  session.destination = destination;
  opponentParent = e.CreateObject("Opponents");
  // A repeated build would otherwise keep pointers to the opponents of the previous scene.
  opponents.clear();
  for (int slot = 0; slot < options.opponentSlots; ++slot) {
    sl::GameObject* o =
        options.opponent ? options.opponent(e, slot) : BuildStubOpponent(e, "Opponent " + std::to_string(slot));
    o->transform.SetParent(&opponentParent->transform, false);
    // Set after parenting, as a world position. The slot number plays no part in it: opponents
    // start beside the player's lane, at x = 4.
    o->transform.SetPosition({4, options.physics ? 0.02f : 0.5f, 0});
    opponents.push_back(o);
    session.opponents.push_back(o);
  }
  session.engineSound = e.CreateObject("EngineSound");
  sl::GameObject* screech = Child(e, "TireScreech", nullptr, false);
  screech->AddComponent<sl::AudioSource>()->clip = sl::MakeClip("screech", 1);
  session.tireScreech = screech;
  session.shiftBlinker = Child(e, "shiftBlinker", nullptr, false);
  sl::GameObject* startAnim = e.CreateObject("Starting_Anim");
  startAnimator = startAnim->AddComponent<sl::Animator>();
  sl::GameObject* counter = Child(e, "321", startAnim, false);
  countdown = counter->AddComponent<_321>();
  // The clip drives the countdown: at 0.001 s it switches the counter on, so the countdown begins
  // with the running scene and not while it is being built, and at 3 s it calls AnimEnd.
  startAnimator->AddClip(
      {"Countdown", 4, false, {{0.001f, [counter] { counter->SetActive(true); }}, {3, [this] {
                                                                                     // Read when the event fires, not when the clip is
                                                                                     // made, so a test can clear the flag after Build to
                                                                                     // keep the countdown from ending by itself.
                                                                                     if (countdownEnds)
                                                                                       countdown->AnimEnd();
                                                                                   }}}});
  startAnimator->Play("Countdown");
  session.startAnimation = startAnim;
  if (options.coinsText) session.coinsWinText = TextChild(e, "coinsWinText", canvas);
  session.finalFlag = Child(e, "_FinalShashka", nullptr, false);
  sl::GameObject* cut = e.CreateObject("CutScene");
  cutscene = cut->AddComponent<FakeCutScene>();
  session.winCutScene = cutscene;
  sl::GameObject* bannerObj = Child(e, "levelFinishShashka", nullptr, false);
  banner = bannerObj->AddComponent<FakeBanner>();
  session.finishBanner = bannerObj;
  gm->playerValues.player_Name = "You";

  // Finish line.
  sl::GameObject* line = e.CreateObject("Finish");
  line->transform.SetPosition({0, 1, 400});
  auto* zone = line->AddComponent<sl::BoxCollider>();
  zone->isTrigger = true;
  // As wide as the road. Around its centre at (0, 1, 400) the zone spans y from -1 to 3 and z from
  // 399.5 to 400.5, so a car on the road surface passes through it.
  zone->size = {40, 4, 1};
  finish = line->AddComponent<TriggerSystem>();
  session.finishLine = finish;

  WireRaceSession(session);
}

// The file is read on the first call and the list is kept for the rest of the program, so
// references to its entries stay valid between tests.
const std::vector<CarSpec>& Cars() {
  static const std::vector<CarSpec> cars = LoadCars(std::filesystem::path(SL_ASSET_DIR) / "cars.json");
  return cars;
}

// Wraps the template so that the built car also gets the input component, with the shift limits of
// its own spec. Both `build` and `spec` are copied into the factory, which may run long after the
// caller's spec is gone and more than once.
sl::Factory PlayerCar(const CarSpec& spec) {
  sl::Factory build = CarTemplate(spec, "Player");
  return [build, spec](sl::Engine& e) {
    sl::GameObject* car = build(e);
    auto* inputs = car->AddComponent<Car_Inputs_Custom>();
    inputs->Early_Shift_Value = spec.Early_Shift_Value;
    inputs->Late_Shift_Value = spec.Late_Shift_Value;
    return car;
  };
}

}  // namespace game::testing
