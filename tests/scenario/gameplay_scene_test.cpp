// The gameplay scene as built from the shipped content: the scene list, the strip and its cars,
// routes and triggers, the interface on the canvas, the controls reaching the car, and start-up
// refusing broken content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "camera_input/camera_control.h"
#include "platform/analytics/event_log_client.h"
#include "platform/audio/synth.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/ui.h"
#include "race/car_inputs_custom.h"
#include "race/dial_face.h"
#include "race/game_manager.h"
#include "race/gauges.h"
#include "race/opponent/ai_controller.h"
#include "race/opponent/fly_jet.h"
#include "race/opponent/follow_ai.h"
#include "race/opponent/jet_detector.h"
#include "race/opponent/vehicle_waypoint.h"
#include "race/shift_light.h"
#include "race/trigger_system.h"
#include "race/vehicle_menu.h"
#include "race_ui/results_screen.h"
#include "race_ui/retry_timer.h"
#include "race_ui/session_statics.h"
#include "race_ui/ui_controller.h"
#include "scenario/scenario_support.h"
#include "scenes/scene_pictures.h"
#include "scenes/scenes.h"
#include "services/analytics.h"
#include "support/temp_dir.h"
#include "vehicle/gas_motor.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/vehicle_parent.h"

namespace game {
namespace {

using testing::ShippedContent;

using testing::IdleHands;
/// A gameplay scene for `level`, its first frames run.
struct Scene {
  // Two frames with idle hands run before a test sees the scene, so the work of its first frames
  // is done by then. The level and car given here also decide which content entries a test
  // compares with: Scene(7, 2) is checked against cars[2] and the opponent of level 7.
  explicit Scene(int level, int car = 0) : race(ShippedContent(), {.level = level, .car = car}) {
    race.Frame(hands);
    race.Frame(hands);
  }
  // This accessor and the next dereference what the race hands out without a null check, so they
  // are for use while the gameplay scene is up. The references point into the running scene and
  // must not outlive this struct.
  GameManager& gm() const { return *race.Race(); }
  UIController& ui() const { return *race.Interface(); }
  sl::Engine& engine() { return race.GetEngine(); }
  // Runs idle frames until the countdown sets the static TriggerSystem::Timer, giving up after 600
  // frames, ten seconds at 60 a second. The ASSERT returns from this helper alone: when the
  // countdown never ends, the test is marked failed but its own body still goes on after the call.
  void StartRace() {
    for (int i = 0; i < 600 && !TriggerSystem::Timer; ++i) race.Frame(hands);
    ASSERT_TRUE(TriggerSystem::Timer) << "the countdown never released the cars";
  }
  IdleHands hands;
  HeadlessRace race;
};

// Takes the car's origin as the middle of its length and carries a point half a length ahead of it
// into world space, so a turned car is measured correctly too. An unturned car 4.4 long standing
// at z = -2.3 has its nose at -2.3 + 2.2 = -0.1.
float NoseZ(const sl::GameObject& car, float length) { return car.transform.TransformPoint({0, 0, length * 0.5f}).z; }

TEST(GameplayScene, IsBuildIndexOneBetweenStartupAndTheMenu) {
  sl::HeadlessRuntime run;
  sl::Engine& engine = run.GetEngine();
  RegisterScenes(engine, ShippedContent());
  // Startup is loaded last on purpose: the checks after the loop go on with the scene that is left
  // up. Going 1, 2, 0 also makes each load a real change of scene, and the frame run after each
  // one lets the load take effect before the name and index are read.
  for (auto [index, name] : {std::pair{1, "Gameplay"}, {2, "Menu"}, {0, "Startup"}}) {
    EXPECT_TRUE(engine.HasScene(name)) << name;
    engine.LoadScene(index);
    run.RunFrames(1);
    EXPECT_EQ(engine.ActiveSceneName(), name);
    EXPECT_EQ(engine.ActiveSceneBuildIndex(), index);
  }
  run.RunFrames(30);
  EXPECT_EQ(engine.ActiveSceneName(), kFirstScene) << "the first scene waits for the consent answer";
  // The tap is booked for the coming frame, so it has to be placed before the frames are run. It
  // stands for the player's answer, and the four frames leave room for the key to be seen and the
  // menu scene to load.
  run.TapKey(run.Frame() + 1, sl::Key::N);
  run.RunFrames(4);
  EXPECT_EQ(engine.ActiveSceneName(), kMenuScene) << "the first scene hands over to the menu";
}

TEST(GameplayScene, LaysTheStripAlongZWithTheFinishAt402Metres) {
  Scene s(7, 2);
  const sl::GameObject* road = s.engine().Find("Road");
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->tag, "Road");
  const auto* surface = road->GetComponent<sl::BoxCollider>();
  ASSERT_NE(surface, nullptr);
  // The collider is taken as centred on its object, so every face is the position plus or minus
  // half the size. A slab 1 thick has to sit at y = -0.5 for its top to come out at 0.
  const sl::Vector3 at = road->transform.Position();
  EXPECT_NEAR(at.y + surface->size.y * 0.5f, 0, 1e-5) << "the road's top is y = 0";
  EXPECT_LT(at.z - surface->size.z * 0.5f, strip::kStagingZ - 10);
  EXPECT_GT(at.z + surface->size.z * 0.5f, strip::kBarrierZ);

  const std::vector<TriggerSystem*> lines = s.engine().FindObjectsOfType<TriggerSystem>();
  ASSERT_EQ(lines.size(), 1u);
  const auto* zone = lines[0]->gameObject.GetComponent<sl::BoxCollider>();
  const sl::Vector3 line = lines[0]->transform.Position();
  EXPECT_TRUE(zone->isTrigger);
  // The near face of the trigger is what must lie on the finish, not its centre, because a nose
  // coming down the strip meets that face first. A zone 2 deep therefore has its centre 1 past the
  // finish; centring it on the line would stop the clock 1 early.
  EXPECT_NEAR(line.z - zone->size.z * 0.5f, strip::kFinishZ, 1e-4);
  EXPECT_GE(zone->size.x, surface->size.x) << "across the whole road";
  EXPECT_GT(line.y + zone->size.y * 0.5f, 15) << "a jet flying over the line still reaches it";
  EXPECT_EQ(lines[0]->GM.Get(), &s.gm());
  ASSERT_NE(s.gm().Destination.Get(), nullptr);
  EXPECT_NEAR(s.gm().Destination->transform.Position().z, strip::kFinishZ, 1e-4);

  // A wall ends the run-off, and the player touching it hears that the area is closed.
  const sl::GameObject* barrier = s.engine().Find("Barrier");
  ASSERT_NE(barrier, nullptr);
  EXPECT_NE(barrier->GetComponent<RestrictTrigger>(), nullptr);
  // Half a unit is taken off because the wall is reckoned as 1 thick along z: the face turned to
  // the cars has to be at the barrier mark. A wall of another thickness needs another number here.
  EXPECT_NEAR(barrier->transform.Position().z - 0.5f, strip::kBarrierZ, 1e-4);

  // Both cars stand in their own lanes with their noses on or just behind the start line.
  const sl::GameObject* player = s.race.PlayerCar();
  const sl::GameObject* rival = s.race.RivalCar();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(rival, nullptr);
  EXPECT_EQ(player->tag, "Player");
  EXPECT_EQ(rival->tag, "AI");
  EXPECT_NEAR(player->transform.Position().x, strip::kPlayerLaneX, 0.05);
  EXPECT_NEAR(rival->transform.Position().x, strip::kRivalLaneX, 0.05);
  // The lengths come from the content, not from the scene, and must match the arguments of Scene
  // s(7, 2): index 2 is the player's car, and level 7 uses opponent slot 7. Changing the level or
  // the car above means changing these two as well.
  for (auto [car, length] : {std::pair{player, ShippedContent()->cars[2].bodySize.z},
                             {rival, ShippedContent()->OpponentCar(7).bodySize.z}}) {
    // The two bounds leave a window of 0.3 behind the line and a millimetre of rounding beyond it.
    // A nose at kStartZ - 0.1 passes; one at kStartZ + 0.05 would be a head start and fails.
    EXPECT_LE(NoseZ(*car, length), strip::kStartZ + 1e-3) << car->name;
    EXPECT_GE(NoseZ(*car, length), strip::kStartZ - 0.3) << car->name;
  }
}

TEST(GameplayScene, TheRaceSessionIsSetUpForTheLevel) {
  Scene s(7);
  const GameManager& gm = s.gm();
  EXPECT_TRUE(gm.Start_Acc);
  EXPECT_TRUE(gm.GivePlayerBoost);
  EXPECT_TRUE(gm.GiveEnemyDrag);
  EXPECT_FLOAT_EQ(gm.Drag_Value, ShippedContent()->levels->Difficulty(7).Drag_Value);
  EXPECT_FLOAT_EQ(gm.Boost_Value, ShippedContent()->levels->Difficulty(7).Boost_Value);
  EXPECT_EQ(s.ui().Txt_Task->text, ShippedContent()->levels->Level(7)->task);
  EXPECT_EQ(gm.opponentValues.player_Name, ShippedContent()->levels->Level(7)->rival);
  EXPECT_EQ(gm.playerValues.player_Name, "You");
  EXPECT_NE(gm.coinsWinText.Get(), nullptr) << "a win pays";
  EXPECT_EQ(gm.VM->vehicles.size(), 10u);
  EXPECT_EQ(gm.uicontroller.Get(), &s.ui());
  EXPECT_EQ(s.ui().GM.Get(), &gm);

  // The camera rig: main camera under the drift under the chase rig.
  sl::GameObject* camera = gm.MainCamera.Get();
  ASSERT_NE(camera, nullptr);
  EXPECT_NE(camera->GetComponent<sl::Camera>(), nullptr);
  EXPECT_NE(camera->GetComponent<sl::ScreenEffects>(), nullptr);
  ASSERT_NE(camera->transform.Parent(), nullptr);
  ASSERT_NE(camera->transform.Parent()->Parent(), nullptr);
  // The rig has to be the very top of the hierarchy, exactly two steps above the camera. The
  // camera tests further down reach CameraControl through the camera's Root(), so an extra parent
  // above the rig would break them as well.
  EXPECT_EQ(&camera->transform.Root(), camera->transform.Parent()->Parent());

  // The player's car: the level's car template with the controls and the lane keeper on the route.
  const sl::GameObject* car = s.race.PlayerCar();
  ASSERT_NE(car, nullptr);
  const auto* controls = car->GetComponent<Car_Inputs_Custom>();
  ASSERT_NE(controls, nullptr);
  EXPECT_FLOAT_EQ(controls->Early_Shift_Value, ShippedContent()->cars[0].Early_Shift_Value);
  EXPECT_FLOAT_EQ(controls->Late_Shift_Value, ShippedContent()->cars[0].Late_Shift_Value);
  const auto* keeper = car->GetComponent<CustomFollowAI>();
  ASSERT_NE(keeper, nullptr);
  // Compares addresses: the keeper holds a pointer to the static reference itself, not to the
  // waypoint it refers to at the moment. When the session puts another waypoint into _target, the
  // keeper therefore sees it without being told.
  EXPECT_EQ(keeper->route, &GameManager::_target);
  EXPECT_LT(keeper->resetReverseCount, 0) << "a car left standing is never carried along the route";
  EXPECT_FALSE(car->GetComponentInChildren<GearboxTransmission>(true)->automatic) << "the player shifts";
}

// The rev of the launch gauge and the idle under the countdown speak with the player car's own
// engine voice, which differs from car to car.
TEST(GameplayScene, TheSoundsOfTheLineAreThePlayerCarsEngine) {
  // Gathers the clip name of each car tried. Within one car the checks show only that the gauge,
  // the idle and the motor agree, which they would also do if every car shared one sound; two
  // distinct names at the end rule that out.
  std::set<std::string> voices;
  for (const int car : {0, 9}) {
    SCOPED_TRACE("car " + std::to_string(car));
    Scene s(1, car);
    const auto* motor = s.race.PlayerCar()->GetComponentInChildren<GasMotor>(true);
    // Each lookup is guarded by the one before, so a missing motor ends as a null `own` and a
    // readable failure in the ASSERT below instead of a crash. The audio source is sought on the
    // motor's own object.
    const auto* own = motor ? motor->gameObject.GetComponent<sl::AudioSource>() : nullptr;
    ASSERT_TRUE(own && own->clip);
    const auto* rev = s.ui().Acceleromter_Needle->GetComponent<sl::AudioSource>();
    const auto* idle = s.gm().Engine ? s.gm().Engine->GetComponent<sl::AudioSource>() : nullptr;
    ASSERT_TRUE(rev && rev->clip && idle && idle->clip);
    EXPECT_EQ(rev->clip->name, own->clip->name);
    EXPECT_EQ(idle->clip->name, own->clip->name);
    EXPECT_TRUE(rev->IsPlaying());
    voices.insert(own->clip->name);
  }
  EXPECT_EQ(voices.size(), 2u);
}

TEST(GameplayScene, TheLevelsOpponentSlotAloneHoldsACarFromTheData) {
  const GameplayContent& content = *ShippedContent();
  for (const OpponentSlotInfo& slot : content.Opponents()) {
    SCOPED_TRACE("slot " + std::to_string(slot.slot));
    // Turns a slot back into a level that uses it: slot 7 gives level 7, slot 11 gives level 21.
    // The ASSERT below holds this against LevelTable's own mapping, so a change there shows up
    // here and not as a puzzling mismatch in the checks that follow.
    const int level = slot.slot > 10 ? slot.slot + 10 : slot.slot;  // 0: a race with no level number
    ASSERT_EQ(LevelTable::OpponentSlot(level), slot.slot);
    Scene s(level);
    const GameManager& gm = s.gm();
    // Unused slots stay in the list as null entries, so a slot number can go on being used as an
    // index. Dropping them would shift the cars: with one entry per slot, slot 5 is found at index
    // 5 even though it is the sole car built.
    ASSERT_EQ(gm.Enemy_Cars.size(), content.Opponents().size()) << "the list keeps its slots";
    for (std::size_t other = 0; other < gm.Enemy_Cars.size(); ++other) {
      if (static_cast<int>(other) == slot.slot) continue;
      EXPECT_EQ(gm.Enemy_Cars[other].Get(), nullptr) << "slot " << other;
    }
    const sl::GameObject* car = gm.Enemy_Cars[static_cast<std::size_t>(slot.slot)].Get();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(gm.Enemy_Car.Get(), car);
    EXPECT_EQ(car->tag, "AI");
    EXPECT_TRUE(car->ActiveSelf());
    EXPECT_EQ(car->transform.Parent(), nullptr) << "the race's opponent moves on its own";
    EXPECT_FLOAT_EQ(car->GetComponent<sl::Rigidbody>()->mass, content.OpponentCar(slot.slot).mass);
    EXPECT_TRUE(car->GetComponentInChildren<GearboxTransmission>(true)->automatic);
    EXPECT_TRUE(car->GetComponent<VehicleParent>()->brakeIsReverse);
    const auto* driver = car->GetComponent<FollowAI>();
    ASSERT_NE(driver, nullptr);
    EXPECT_FLOAT_EQ(driver->speed, slot.speed);
    // A slot may override the engine: a power above 0 in the slot wins, while 0 or less means the
    // car's own figure from the content. The same pattern decides the jet's speed-up below, with
    // 3.1 as the fallback.
    EXPECT_FLOAT_EQ(car->GetComponentInChildren<GasMotor>(true)->power,
                    slot.power > 0 ? slot.power : content.OpponentCar(slot.slot).power)
        << "its own engine";
    const sl::GameObject* first = driver->target.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetComponent<VehicleWaypoint>(), nullptr);
    EXPECT_NEAR(first->transform.Position().x, strip::kRivalLaneX, 1e-4);
    // The driver has to write into the session's own record, so the addresses are compared. A copy
    // with equal contents would pass a comparison by value, yet the session would miss what the
    // driver records during the race.
    EXPECT_EQ(car->GetComponent<AI_Controller>()->aiValues, &gm.opponentValues);
    const auto* fly = car->GetComponent<FlyJet>();
    // Having a FlyJet at all is tied to the slot's jet flag in both directions: a jet without it
    // could not take off, and an ordinary car with it would be flown.
    EXPECT_EQ(fly != nullptr, slot.jet);
    if (fly) {
      // The component is there from the start but switched off, and its flames are dark. The zone
      // checked in the next test is what the jet has to reach before that changes.
      EXPECT_FALSE(fly->IsEnabled()) << "a jet races on the ground until its take-off zone";
      EXPECT_EQ(fly->_objectsToBeOff.size(), 4u);
      EXPECT_NE(fly->_suspension_4.Get(), nullptr);
      EXPECT_GT(fly->FlyUpliftSpeed, 0);
      EXPECT_FLOAT_EQ(fly->planeHorizontalSpeed, slot.jetSpeedUp > 0 ? slot.jetSpeedUp : 3.1f)
          << "the slot's speed-up, or the jet's own";
      ASSERT_FALSE(fly->_objectsToBeOn.empty());
      for (const auto& flame : fly->_objectsToBeOn) EXPECT_FALSE(flame->ActiveSelf());
    }
  }
}

TEST(GameplayScene, TheJetsTakeOffZoneCoversTheRivalsLaneAndHoldsTheirRoute) {
  Scene s(10);
  const GameManager& gm = s.gm();
  ASSERT_NE(gm.Enemy_Car.Get(), nullptr);
  // The jets' take-off zone covers the rival's lane only and switches their route off.
  const std::vector<JetDetector*> zones = s.engine().FindObjectsOfType<JetDetector>();
  ASSERT_EQ(zones.size(), 1u);
  const auto* box = zones[0]->gameObject.GetComponent<sl::BoxCollider>();
  // The box is measured across the strip from its centre. Its left edge must lie between the
  // lanes, more than 1.5 from the player's centre line and more than 1 short of the rival's, so
  // that the player's car passes beside the zone while the rival cannot miss it.
  const float x = zones[0]->transform.Position().x;
  EXPECT_TRUE(box->isTrigger);
  EXPECT_GT(x - box->size.x * 0.5f, strip::kPlayerLaneX + 1.5f);
  EXPECT_LT(x - box->size.x * 0.5f, strip::kRivalLaneX - 1);
  EXPECT_GT(x + box->size.x * 0.5f, strip::kRivalLaneX + 1);
  const sl::GameObject* jetRoute = zones[0]->_go_Waypoints.Get();
  ASSERT_NE(jetRoute, nullptr);
  // The rival's first waypoint has to sit beneath the object the zone knows as its waypoints.
  // Switching off that one parent then takes the route away; a waypoint hung elsewhere would stay
  // on and keep steering the jet.
  EXPECT_TRUE(gm.Enemy_Car->GetComponent<FollowAI>()->target->transform.IsChildOf(jetRoute->transform));
}

TEST(GameplayScene, TheRivalsRouteCarriesTheLevelsPace) {
  for (const int level : {2, 12}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Scene s(level);
    const float pace = ShippedContent()->levels->Level(level)->rivalPace;
    const sl::GameObject* first = s.gm().Enemy_Car->GetComponent<FollowAI>()->target.Get();
    ASSERT_NE(first, nullptr);
    int waypoints = 0;
    // Walks the linked waypoints until nextPoint is null, so the route has to be open-ended: a
    // chain closed into a ring would keep this loop running forever. The count is checked
    // afterwards, since a route of one or two points would say little about the pace being set all
    // along it.
    for (const VehicleWaypoint* w = first->GetComponent<VehicleWaypoint>(); w; w = w->nextPoint.Get(), ++waypoints)
      EXPECT_FLOAT_EQ(w->speed, pace);
    EXPECT_GT(waypoints, 3);
  }
  EXPECT_GT(ShippedContent()->levels->Level(12)->rivalPace, 1) << "the second chapter pushes its rivals harder";
}

TEST(GameplayScene, TheSharedRouteRunsDownThePlayersLaneIntoTheRunOff) {
  Scene s(1);
  const sl::GameObject* point = s.gm().target.Get();
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(GameManager::_target.Get(), point);
  // Starting from the start line makes the first waypoint prove itself as well: it must lie beyond
  // the line, and each later one beyond its predecessor. After the loop z holds the last waypoint,
  // which is what the two run-off checks use.
  float z = strip::kStartZ;
  int count = 0;
  for (const VehicleWaypoint* w = point->GetComponent<VehicleWaypoint>(); w; w = w->nextPoint.Get(), ++count) {
    const sl::Vector3 p = w->transform.Position();
    EXPECT_NEAR(p.x, strip::kPlayerLaneX, 1e-4);
    EXPECT_NEAR(p.y, 0, 0.1) << "at road level";
    EXPECT_GT(p.z, z);
    EXPECT_GT(w->radius, 0);
    z = p.z;
  }
  EXPECT_GE(count, 8);
  EXPECT_GT(z, strip::kFinishZ + 150) << "the route goes on past the finish";
  EXPECT_LT(z, strip::kBarrierZ);
}

TEST(GameplayScene, TheInterfaceIsWiredAndFitsTheCanvas) {
  Scene s(3);
  const UIController& ui = s.ui();
  // The objects are paired with their field names so that a failure says which reference was left
  // unset. A new object reference on the controller needs an entry here to be covered.
  const std::pair<const char*, const sl::GameObject*> objects[] = {
      {"InGame", ui.InGame.Get()},
      {"Meter", ui.Meter.Get()},
      {"Level_Start", ui.Level_Start.Get()},
      {"Level_Complete", ui.Level_Complete.Get()},
      {"Level_Fail", ui.Level_Fail.Get()},
      {"Level_Load", ui.Level_Load.Get()},
      {"Level_Pause", ui.Level_Pause.Get()},
      {"Toturial_level", ui.Toturial_level.Get()},
      {"Btn_Pause", ui.Btn_Pause.Get()},
      {"_go_Lifetimer", ui._go_Lifetimer.Get()},
      {"RestrictPrompt", ui.RestrictPrompt.Get()},
      {"FocusPanel", ui.FocusPanel.Get()},
      {"Shift_Early_Prompt", ui.Shift_Early_Prompt.Get()},
      {"Shift_Perfect_Prompt", ui.Shift_Perfect_Prompt.Get()},
      {"Shift_Late_Prompt", ui.Shift_Late_Prompt.Get()},
      {"Gear_Prompt", ui.Gear_Prompt.Get()},
      {"Early_Obj", ui.Early_Obj.Get()},
      {"Perfect_Obj", ui.Perfect_Obj.Get()},
      {"Late_Obj", ui.Late_Obj.Get()},
      {"Get_Ready", ui.Get_Ready.Get()},
      {"Start_Bar", ui.Start_Bar.Get()},
      {"PerfectPatch", ui.PerfectPatch.Get()},
      {"Rpm_Needle", ui.Rpm_Needle.Get()},
      {"Rpm_Meter", ui.Rpm_Meter.Get()},
      {"Acceleromter_Needle", ui.Acceleromter_Needle.Get()},
      {"Acceleromter_Meter", ui.Acceleromter_Meter.Get()},
      {"gear_btn", ui.gear_btn.Get()},
      {"camChange_btn", ui.camChange_btn.Get()},
      {"gearUpText", ui.gearUpText.Get()},
  };
  for (auto [name, o] : objects) EXPECT_NE(o, nullptr) << name;
  const std::vector<const sl::Component*> parts = {ui.Txt_Task.Get(),
                                                   ui.Txt_Chapter.Get(),
                                                   ui.Txt_LvlDescription.Get(),
                                                   ui.Txt_TimerText.Get(),
                                                   ui.Txt_Position.Get(),
                                                   ui.Txt_Suffix.Get(),
                                                   ui.needle.Get(),
                                                   ui.Player_Distance.Get(),
                                                   ui.Enemy_Distance.Get(),
                                                   ui._btn_RestartFromFail.Get()};
  for (const sl::Component* c : parts) EXPECT_NE(c, nullptr);
  EXPECT_FALSE(ui.needle_blue.empty());
  // These are picture names, and the needle changes colour by swapping them. Were the two equal,
  // the needle would look the same in both states although every reference was set.
  EXPECT_NE(ui.needle_green, ui.needle_red);
  // The fade opens the scene from black: it must be playable.
  ASSERT_NE(ui.FadePanel.Get(), nullptr);
  EXPECT_NE(ui.FadePanel->GetComponent<sl::PanelTween>(), nullptr);

  // The launch gauge's green band lies inside the needle's sweep (285..360), not at 230..260.
  const auto* gauge = ui.Acceleromter_Needle->GetComponent<Needle_Rotate>();
  ASSERT_NE(gauge, nullptr);
  // The needle turns from 0 down to -75, and -75 read as an Euler angle is 360 - 75 = 285. Both
  // limits must fall strictly inside that range and in rising order, or no moment of the countdown
  // could count as a perfect launch.
  EXPECT_GT(gauge->Accelerate_Lower_Limit, 285);
  EXPECT_LT(gauge->Accelerate_Higher_Limit, 360);
  EXPECT_LT(gauge->Accelerate_Lower_Limit, gauge->Accelerate_Higher_Limit);

  // Every element, shown or not, lies on the 1024 × 576 canvas.
  const sl::Rect canvas = sl::Canvas::CanvasRect(s.engine());
  EXPECT_FLOAT_EQ(canvas.width, 1024);
  EXPECT_FLOAT_EQ(canvas.height, 576);
  int elements = 0;
  // Objects() yields switched-off objects as well, so panels that appear later in the race are
  // measured now. The four corners are tested rather than position and size, which also covers
  // rotated elements; 0.01 allows for rounding. The count at the end keeps the test from passing
  // on a scene with hardly any interface.
  for (const sl::GameObject* o : s.engine().Objects()) {
    const auto* r = o->GetComponent<sl::UIRect>();
    if (!r) continue;
    ++elements;
    for (sl::Vector2 corner : r->WorldCorners()) {
      EXPECT_GE(corner.x, -0.01f) << o->name;
      EXPECT_LE(corner.x, canvas.width + 0.01f) << o->name;
      EXPECT_GE(corner.y, -0.01f) << o->name;
      EXPECT_LE(corner.y, canvas.height + 0.01f) << o->name;
    }
  }
  EXPECT_GT(elements, 60);
}

/// The button a pointer pressing the centre of `name` lands on.
const sl::Selectable* PressedAt(sl::Engine& engine, const char* name) {
  const sl::GameObject* o = engine.FindIncludingInactive(name);
  if (!o) return nullptr;
  const auto corners = o->GetComponent<sl::UIRect>()->WorldCorners();
  // Corners 0 and 2 are diagonally opposite, so their mean is the centre, even of a rotated
  // element. The raycast wants screen pixels, hence the conversion from canvas units: corners
  // (100, 50) and (200, 90) give the canvas point (150, 70).
  const sl::Vector2 screen = sl::Canvas::CanvasToScreen(engine, (corners[0] + corners[2]) * 0.5f);
  // The ray reports the graphic on top at that point, which may be a label or a panel lying over
  // the button. HandlerFor then finds the control that would receive the press. The callers
  // compare the result with the button they meant, so a covered button shows up as a different
  // answer or null.
  const sl::Graphic* hit = sl::Raycast(engine, screen);
  return hit ? sl::ui::HandlerFor(hit->gameObject) : nullptr;
}

TEST(GameplayScene, TheRaceButtonsAreWithinReachAndDriveTheCar) {
  Scene s(2);
  sl::Engine& e = s.engine();
  const auto* gas = e.FindIncludingInactive(kAcceleratorButton)->GetComponent<sl::Button>();
  EXPECT_EQ(PressedAt(e, kAcceleratorButton), gas) << "the accelerator is reachable during the countdown";
  EXPECT_EQ(PressedAt(e, kGearUpButton), nullptr) << "the gear buttons wait for the start";

  // The hold takes effect when a frame is run, so each change is followed by one frame before the
  // session's flag is read.
  s.race.HoldAccelerator(true);
  s.race.Frame(s.hands);
  EXPECT_TRUE(s.gm().Accelerate_Pressed);
  s.race.HoldAccelerator(false);
  s.race.Frame(s.hands);
  EXPECT_FALSE(s.gm().Accelerate_Pressed);

  s.StartRace();
  for (const char* name : {kAcceleratorButton, kGearUpButton, kGearDownButton})
    EXPECT_EQ(PressedAt(e, name), e.FindIncludingInactive(name)->GetComponent<sl::Button>()) << name;
  EXPECT_FALSE(HeadlessRace::Shown(s.ui().Acceleromter_Meter));
  EXPECT_TRUE(HeadlessRace::Shown(s.ui().Rpm_Meter));

  s.race.TapGearUp();
  s.race.Frame(s.hands);
  EXPECT_EQ(s.gm().CurrentGear, 2);
  const auto* box = s.race.PlayerCar()->GetComponentInChildren<GearboxTransmission>(true);
  // The session numbers the gears for the player and shows 2 after one shift, while the gearbox
  // keeps an index of its own. That is why the gearbox is compared with firstGear and not with a
  // plain number.
  EXPECT_EQ(box->currentGear, box->firstGear + 1);
  s.race.TapGearDown();
  s.race.Frame(s.hands);
  EXPECT_EQ(box->currentGear, box->firstGear);
  EXPECT_EQ(s.gm().CurrentGear, 2) << "gear-down does not give a gear back";
}

TEST(GameplayScene, TheChaseCameraTakesOverAtTheStartAndFollowsTheCar) {
  Scene s(2);
  s.engine().SetWatched(true);  // an unwatched rig stands still
  // The rig is found as the top of the camera's hierarchy; moving that object carries the camera
  // along, so its position is what the test follows.
  sl::GameObject* rig = &s.gm().MainCamera->transform.Root().gameObject;
  auto* chase = rig->GetComponent<CameraControl>();
  ASSERT_NE(chase, nullptr);
  EXPECT_EQ(s.gm().VM->cam.Get(), chase);
  EXPECT_EQ(chase->target.Get(), s.race.PlayerCar());
  EXPECT_FALSE(chase->IsEnabled()) << "the rig holds its pose through the countdown";
  const sl::Vector3 before = rig->transform.Position();

  auto driver = MakeDriver(DriverKind::perfect);
  // A driver who really races is needed here, since with idle hands the car might hardly leave the
  // line. Once the start is given, 240 more frames make four seconds of race.
  for (int i = 0; i < 600 && !TriggerSystem::Timer; ++i) s.race.Frame(*driver);
  for (int i = 0; i < 240; ++i) s.race.Frame(*driver);
  EXPECT_TRUE(chase->IsEnabled());
  const sl::Vector3 car = s.race.PlayerCar()->transform.Position();
  const sl::Vector3 at = rig->transform.Position();
  EXPECT_GT(car.z, 20) << "the car is well on its way";
  EXPECT_GT(at.z, before.z + 10) << "the camera went with it";
  // The rig's place is checked as a window relative to the car: between 3 and 15 behind it. With
  // the car at z = 60 the camera must be between 45 and 57, at most 2 to the side and more than 1
  // above.
  EXPECT_LT(at.z, car.z - 3) << "from behind";
  EXPECT_GT(at.z, car.z - 15);
  EXPECT_NEAR(at.x, car.x, 2);
  EXPECT_GT(at.y, car.y + 1);
}

TEST(GameplayScene, AStartDuringTheCountdownEndsTheCountdownAndTheIntro) {
  Scene s(2);
  const UIController& ui = s.ui();
  const sl::Text* countdown = nullptr;
  // The name alone is not enough, so the object must also have a UIRect, which singles out the one
  // on the canvas. Its text may sit on a child, hence the search below it.
  for (const sl::GameObject* o : s.engine().Objects())
    if (o->name == "Countdown" && o->GetComponent<sl::UIRect>()) countdown = o->GetComponentInChildren<sl::Text>(true);
  ASSERT_NE(countdown, nullptr);
  // Waiting for "2" puts the key press in the middle of the countdown: it has begun, since the
  // text has been set, and it has not yet released the cars, which the ASSERTs below confirm.
  for (int i = 0; i < 120 && countdown->text != "2"; ++i) s.race.Frame(s.hands);
  ASSERT_EQ(countdown->text, "2") << "the countdown is under way";
  ASSERT_FALSE(TriggerSystem::Timer);

  s.engine().GetInput().PressKey(sl::Key::Return);
  s.race.Frame(s.hands);
  s.engine().GetInput().ReleaseKey(sl::Key::Return);
  for (int i = 0; i < 3 && !TriggerSystem::Timer; ++i) s.race.Frame(s.hands);
  ASSERT_TRUE(TriggerSystem::Timer) << "Return starts the race at once";
  s.race.Frame(s.hands);
  EXPECT_EQ(countdown->text, "GO!");
  EXPECT_FALSE(HeadlessRace::Shown(ui.Level_Start)) << "the level's banner would stand over the race";
  EXPECT_TRUE(s.gm().MainCamera->ActiveInHierarchy()) << "watched from behind the car";
  EXPECT_FALSE(s.gm().introCamera->ActiveInHierarchy());

  // The countdown does not count on into the race.
  std::set<std::string> shown;
  // Four seconds are watched, longer than the rest of the countdown from "2" would need.
  // Collecting the texts in a set makes a stray "1" fail at once, and demanding both entries also
  // proves that "GO!" is taken down again.
  for (int i = 0; i < 240; ++i) {
    s.race.Frame(s.hands);
    shown.insert(countdown->text);
  }
  EXPECT_EQ(shown, (std::set<std::string>{"GO!", ""}));
}

/// Whether a world point is in front of the camera and inside its picture (1024 × 576).
bool InView(const sl::Camera& camera, sl::Vector3 world, std::string& why) {
  const sl::Vector3 p = camera.transform.InverseTransformPoint(world);
  // A point is inside the picture when its sideways offset divided by its depth stays below the
  // tangent of half the view angle, widened by the aspect for x. With a field of view of 60,
  // tanHalf is 0.577 and the limit for x 1.026, so the point (5, 1, 10) with ratios 0.5 and 0.1 is
  // in view.
  const float tanHalf = std::tan(camera.fieldOfView * 0.5f * sl::mathf::kDeg2Rad);
  const float aspect = 1024.0f / 576.0f;
  char text[160];
  std::snprintf(text, sizeof text, "at (%.2f, %.2f, %.2f) in the camera's frame", static_cast<double>(p.x),
                static_cast<double>(p.y), static_cast<double>(p.z));
  why = text;
  // The depth test has to come first: it excludes a division by zero, and a point behind the
  // camera, whose ratios would look perfectly acceptable once their sign is dropped.
  return p.z > camera.nearClipPlane && std::fabs(p.y / p.z) < tanHalf && std::fabs(p.x / p.z) < tanHalf * aspect;
}

TEST(GameplayScene, EveryCameraPoseShowsBothCarsAndTheStripAhead) {
  Scene s(3, 3);
  const CarSpec& spec = ShippedContent()->cars[3];
  auto* chase = s.gm().MainCamera->transform.Root().gameObject.GetComponent<CameraControl>();
  ASSERT_NE(chase, nullptr);
  ASSERT_GE(chase->CamPos.size(), 3u);
  const sl::Camera* camera = s.gm().MainCamera->GetComponent<sl::Camera>();
  auto driver = MakeDriver(DriverKind::perfect);
  for (int i = 0; i < 600 && !TriggerSystem::Timer; ++i) s.race.Frame(*driver);
  ASSERT_TRUE(TriggerSystem::Timer);

  // Round the button's poses just after GO, and again a second in, the cars still side by side.
  for (const int framesOn : {12, 36}) {
    for (int i = 0; i < framesOn; ++i) s.race.Frame(*driver);
    for (std::size_t pose = 0; pose < chase->CamPos.size(); ++pose) {
      // The button is tapped before anything is checked, so the round begins at the second pose
      // and ends at the first. That is why the index must be back at 0 after as many taps as there
      // are poses. The three frames give the camera time to move to its new pose.
      s.race.TapButton("camChange_btn");
      for (int i = 0; i < 3; ++i) s.race.Frame(*driver);
      const std::string name = chase->CamPos[static_cast<std::size_t>(chase->CurrentActiveCamera)]->name + " at " +
                               std::to_string(s.race.SceneTime()) + " s";
      const sl::GameObject& car = *s.race.PlayerCar();
      const sl::GameObject& rival = *s.race.RivalCar();
      const sl::Vector3 ahead = car.transform.Position() + sl::Vector3(0, 0, 60);
      std::string why;
      EXPECT_TRUE(InView(*camera, car.transform.TransformPoint({0, 0.6f, 0}), why)) << name << ": the car " << why;
      EXPECT_TRUE(InView(*camera, rival.transform.TransformPoint({0, 0.6f, 0}), why)) << name << ": the rival " << why;
      EXPECT_TRUE(InView(*camera, ahead, why)) << name << ": the strip ahead " << why;
      // Not inside the body, where the picture is black.
      const sl::Vector3 c = car.transform.InverseTransformPoint(camera->transform.Position());
      const bool inside = std::fabs(c.x) < spec.bodySize.x * 0.5f + 0.1f &&
                          std::fabs(c.z) < spec.bodySize.z * 0.5f + 0.1f && c.y > spec.bodyClearance - 0.1f &&
                          c.y < spec.bodyClearance + spec.bodySize.y + 0.1f;
      EXPECT_FALSE(inside) << name << ": the camera is inside the car at (" << c.x << ", " << c.y << ", " << c.z << ")";
    }
    EXPECT_EQ(chase->CurrentActiveCamera, 0) << "the button came round to the first pose";
  }
}

TEST(GameplayScene, ThePanelButtonsReachTheInterfaceController) {
  Scene s(3);
  sl::Engine& e = s.engine();
  ASSERT_TRUE(HeadlessRace::Shown(s.ui().Level_Start));
  s.race.TapButton("Level_Start");
  s.race.Frame(s.hands);
  EXPECT_FALSE(HeadlessRace::Shown(s.ui().Level_Start)) << "a tap dismisses the level's banner";

  s.race.TapButton("Btn_Pause");
  s.race.Frame(s.hands);
  EXPECT_TRUE(HeadlessRace::Shown(s.ui().Level_Pause));
  // Pausing stops scaled time altogether, yet frames still run and input is still handled, as the
  // resume tap below relies on. The scale must be back at exactly 1 afterwards, or the race would
  // go on at another speed.
  EXPECT_EQ(e.TimeScale(), 0);
  s.race.TapButton("Btn_Resume");
  for (int i = 0; i < 3; ++i) s.race.Frame(s.hands);
  EXPECT_FALSE(HeadlessRace::Shown(s.ui().Level_Pause));
  EXPECT_EQ(e.TimeScale(), 1);

  // The end of a race has its read-out, coin count-up, finish banner and retry timer in place.
  const auto* values = s.ui().Level_Complete->GetComponent<GameEndValues>();
  ASSERT_NE(values, nullptr);
  EXPECT_NE(values->playerInfo.race_Time.Get(), nullptr);
  EXPECT_NE(values->opponentInfo.top_Speed.Get(), nullptr);
  // The rival's name is already on the read-out at this early point, because the panel is filled
  // in when the scene is built and not when the race ends.
  EXPECT_EQ(values->opponentInfo.player_Name->text, ShippedContent()->levels->Level(3)->rival);
  EXPECT_NE(s.ui().Level_Complete->GetComponent<CoinMeter>(), nullptr);
  const auto* banner = s.gm().levelFinishShashka->GetComponent<GameEndingAnim>();
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->imagesOfFinish.size(), 2u) << "a win picture and a loss picture";
  EXPECT_NE(s.ui()._go_Lifetimer->GetComponent<LifeTimer>(), nullptr);
}

TEST(GameplayScene, ATapFindsItsButtonByTheNameItHasAtTheTap) {
  Scene s(3);
  sl::Engine& e = s.engine();
  s.race.TapButton("Level_Start");
  s.race.Frame(s.hands);
  // Reports whether the pause panel came up and, if it did, resumes before returning, so each call
  // starts from a running race and the calls can be repeated. When no button answers there is
  // nothing to resume.
  const auto tapPause = [&] {
    s.race.TapButton("Btn_Pause");
    s.race.Frame(s.hands);
    const bool paused = HeadlessRace::Shown(s.ui().Level_Pause);
    if (paused) {
      s.race.TapButton("Btn_Resume");
      for (int i = 0; i < 3; ++i) s.race.Frame(s.hands);
    }
    return paused;
  };
  // The tap under the true name has to come first: if a lookup kept the object it found then, the
  // renamed button would still answer below. Renaming it back shows the other direction, that a
  // failed search is not remembered either.
  ASSERT_TRUE(tapPause());
  sl::GameObject* pause = e.FindIncludingInactive("Btn_Pause");
  ASSERT_NE(pause, nullptr);
  pause->name = "Btn_Pause (old)";
  EXPECT_FALSE(tapPause()) << "no button has the name any more";
  pause->name = "Btn_Pause";
  EXPECT_TRUE(tapPause()) << "the button has its name back";
}

/// Races with the keyboard only: holds W from the countdown on, starts with Return once the
/// launch needle is in the green, and taps Space as "SHIFT NOW!" comes up.
class KeyboardHands : public RaceDriver {
 public:
  void Act(HeadlessRace& race) override {
    sl::Input& in = race.GetEngine().GetInput();
    // Keys pressed in the previous frame are let go first, so a tap lasts a single frame. This
    // happens before the early return, so a key is not left down when the race or its interface is
    // gone.
    for (sl::Key k : {sl::Key::Space, sl::Key::Return}) in.ReleaseKey(k);
    const GameManager* gm = race.Race();
    const UIController* ui = race.Interface();
    if (!gm || !ui) return;
    if (!in.GetKey(sl::Key::W)) in.PressKey(sl::Key::W);
    const bool shiftNow = ui->Shift_Perfect_Prompt && ui->Shift_Perfect_Prompt->ActiveSelf();
    // started_ limits Return to one press even if the needle stays in the green for several frames
    // before the start shows in TriggerSystem::Timer.
    if (!TriggerSystem::Timer && gm->Perfect_Accelerate && !started_) {
      in.PressKey(sl::Key::Return);
      started_ = true;
    } else if (TriggerSystem::Timer && shiftNow && !shownBefore_) {
      // Space goes down only on the frame the prompt appears. If the prompt is up for frames 100
      // to 110, shownBefore_ is false at 100 and true from 101 on, so one prompt brings one shift
      // and not eleven.
      in.PressKey(sl::Key::Space);
    }
    shownBefore_ = shiftNow;
  }

 private:
  bool started_ = false, shownBefore_ = false;
};

TEST(GameplayScene, TheKeyboardAloneLaunchesShiftsAndWins) {
  HeadlessRace race(ShippedContent(), {.level = 6, .car = 3});
  KeyboardHands hands;
  const TimeSlip slip = race.Run(hands);
  EXPECT_EQ(slip.outcome, "win");
  EXPECT_TRUE(slip.perfectLaunch) << "Return started the race with the needle in the green";
  // Makes sure there are shifts to judge: with an empty list the loop below would pass without
  // checking anything.
  ASSERT_GE(slip.shifts.size(), 3u);
  for (const ShiftRecord& s : slip.shifts) EXPECT_EQ(s.judgement, "perfect") << "to gear " << s.toGear;
}

// ---------------------------------------------------------------- the gauges as a player reads them

/// The needle's angle once it has settled with the engine held at `pitch` (the real engine
/// switched off so that nothing else moves its reading).
float SettledNeedle(Scene& s, GasMotor& motor, float pitch) {
  // The caller must have disabled the motor, or it would overwrite this pitch in the next frame.
  // The result is an Euler angle that wraps at a full turn, so callers compare it through
  // DeltaAngle: 359 and 1 are 2 apart, not 358.
  motor.targetPitch = pitch;
  for (int i = 0; i < 150; ++i) s.race.Frame(s.hands);  // 0.9 per step: settled to 1e-4 degrees
  return s.ui().Rpm_Needle->transform.LocalEulerAngles().z;
}

TEST(GameplayGauges, TheDialMarksThePerfectBandWhereTheNeedleStandsForEveryCar) {
  for (int car = 0; car < GameplayContent::kCarCount; ++car) {
    SCOPED_TRACE("car " + std::to_string(car));
    Scene s(3, car);
    s.StartRace();
    const CarSpec& spec = ShippedContent()->cars[static_cast<std::size_t>(car)];
    const auto* inputs = s.race.PlayerCar()->GetComponent<Car_Inputs_Custom>();
    ASSERT_NE(inputs, nullptr);
    EXPECT_FLOAT_EQ(inputs->Early_Shift_Value, spec.Early_Shift_Value) << "the car's own band";
    EXPECT_FLOAT_EQ(inputs->Late_Shift_Value, spec.Late_Shift_Value);
    auto* motor = s.race.PlayerCar()->GetComponentInChildren<GasMotor>(true);
    ASSERT_NE(motor, nullptr);
    // Has to be done before the first SettledNeedle call. The car's own engine is then silent, and
    // the pitch set by the test is the sole input to the needle.
    motor->SetEnabled(false);

    const sl::GameObject& patch = *s.ui().PerfectPatch;
    const auto* band = patch.GetComponent<ShiftBandMark>();
    ASSERT_NE(band, nullptr);
    const float atStart = SettledNeedle(s, *motor, inputs->Early_Shift_Value);
    // The mark hangs under the patch, so its angle on the dial is the sum of both rotations: a
    // patch at 200 with a mark at -10 points at 190. Reading just one of them would miss an error
    // in the other.
    const float startMark = patch.transform.LocalEulerAngles().z + band->startMark->transform.LocalEulerAngles().z;
    EXPECT_NEAR(sl::mathf::DeltaAngle(startMark, atStart), 0, 1) << "needle " << atStart << ", mark " << startMark;
    const float atEnd = SettledNeedle(s, *motor, inputs->Late_Shift_Value);
    const float endMark = patch.transform.LocalEulerAngles().z + band->endMark->transform.LocalEulerAngles().z;
    EXPECT_NEAR(sl::mathf::DeltaAngle(endMark, atEnd), 0, 1) << "needle " << atEnd << ", mark " << endMark;
    // The arc sweeps clockwise from the start mark to the end mark.
    EXPECT_NEAR(band->arc->FillAmount() * 360, -sl::mathf::DeltaAngle(atStart, atEnd), 1);
    // FillAmount is a fraction of the full circle only with this method, and the check above
    // relies on that: a band 36 degrees wide needs 0.1. With another fill method the same fraction
    // would draw a different arc.
    EXPECT_EQ(band->arc->fillMethod, sl::Image::FillMethod::Radial360);
  }
}

/// Where a face's number points from the dial's centre, in the face's Euler degrees.
float NumberAngle(const sl::Text& number) {
  const sl::Vector2 at = number.gameObject.GetComponent<sl::UIRect>()->AnchoredPosition();
  // Zero is straight up and angles grow anticlockwise, as Euler z does, hence the swapped
  // arguments and the minus. A number at (50, 50), up and to the right, gives atan2(-50, 50) = -45
  // degrees, which is 45 clockwise.
  return std::atan2(-at.x, at.y) * sl::mathf::kRad2Deg;
}

/// The angle an arc's start or end tick points at, in its face's Euler degrees.
float MarkAngle(const ShiftBandMark& arc, const sl::GameObject& tick) {
  return arc.transform.LocalEulerAngles().z + tick.transform.LocalEulerAngles().z;
}

TEST(GameplayGauges, TheNumbersTicksAndRedlineStandWhereTheNeedleStandsAtThoseRevs) {
  for (int car : {0, 4, 9}) {  // rev limits 7, 7.44 and 8 thousand
    SCOPED_TRACE("car " + std::to_string(car));
    Scene s(3, car);
    s.StartRace();
    const auto* inputs = s.race.PlayerCar()->GetComponent<Car_Inputs_Custom>();
    auto* motor = s.race.PlayerCar()->GetComponentInChildren<GasMotor>(true);
    ASSERT_TRUE(inputs && motor);
    const float limit = motor->maxRPM;  // thousands, as the engine itself reads it
    ASSERT_GT(limit, 0);
    motor->SetEnabled(false);
    // Needle and marks are children of the same face, so their local angles can be compared
    // directly, however the face itself is turned.
    const auto* face = s.ui().Rpm_Needle->transform.Parent()->gameObject.GetComponent<DialFace>();
    ASSERT_NE(face, nullptr) << "the needle turns on the face that holds the marks";

    int shown = 0;
    for (std::size_t k = 0; k < face->numbers.size(); ++k) {
      const sl::Text& number = *face->numbers[k];
      const sl::GameObject& tick = *face->majorTicks[k];
      const auto rpm = static_cast<float>(k);
      // Numbers are indexed by thousands of revs, and those beyond the limit must be hidden along
      // with their ticks. At a limit of 7.44 the 7 stays and the 8 goes.
      if (rpm > limit) {
        EXPECT_FALSE(number.gameObject.ActiveSelf() || tick.ActiveSelf()) << k << " is past the rev limit";
        continue;
      }
      ++shown;
      ASSERT_TRUE(number.gameObject.ActiveSelf() && tick.ActiveSelf()) << k;
      EXPECT_EQ(number.text, std::to_string(k));
      // Pitch is the share of the rev limit, so a reading of k thousand is reached at k / limit:
      // for 4 thousand with a limit of 7.44 that is 0.538. The needle is driven there and the mark
      // must stand at the same angle.
      const float needle = SettledNeedle(s, *motor, rpm / limit);
      EXPECT_NEAR(sl::mathf::DeltaAngle(NumberAngle(number), needle), 0, 0.5) << k << " thousand: needle " << needle;
      EXPECT_NEAR(sl::mathf::DeltaAngle(tick.transform.LocalEulerAngles().z, needle), 0, 0.5) << k << " thousand";
      EXPECT_NEAR(sl::mathf::DeltaAngle(number.transform.EulerAngles().z, 0), 0, 0.01) << "upright on the screen";
    }
    // Zero counts too, hence the + 1: a limit of 7.44 shows 0 to 7, eight numbers, and a limit of
    // 8 shows nine. This also catches a face on which everything has been hidden.
    EXPECT_EQ(shown, static_cast<int>(std::floor(limit)) + 1);
    // Minor tick k lies halfway between k and k + 1 thousand, so index 2 is compared with the
    // needle at 2.5 thousand.
    const float halfway = SettledNeedle(s, *motor, 2.5f / limit);
    EXPECT_NEAR(sl::mathf::DeltaAngle(face->minorTicks[2]->transform.LocalEulerAngles().z, halfway), 0, 0.5);

    // The redline: from the band's end, where the race starts calling over-revving, to the limit.
    const ShiftBandMark& red = *face->redline;
    const float atLate = SettledNeedle(s, *motor, inputs->Late_Shift_Value);
    EXPECT_NEAR(sl::mathf::DeltaAngle(MarkAngle(red, *red.startMark), atLate), 0, 0.5) << "needle " << atLate;
    const float atLimit = SettledNeedle(s, *motor, limit / limit);
    EXPECT_NEAR(sl::mathf::DeltaAngle(MarkAngle(red, *red.endMark), atLimit), 0, 0.5) << "needle " << atLimit;
    EXPECT_NEAR(red.arc->FillAmount() * 360, -sl::mathf::DeltaAngle(atLate, atLimit), 0.5);
    // The arc's length alone does not place it: fillTurn is the angle it starts from. If it
    // differed from the start mark, a band of the right length would be drawn in the wrong place.
    EXPECT_NEAR(sl::mathf::DeltaAngle(red.arc->fillTurn, MarkAngle(red, *red.startMark)), 0, 1e-3);
  }
}

TEST(GameplayGauges, TheLaunchGaugesGreenArcSpansTheAnglesThatGiveAPerfectLaunch) {
  Scene s(3);
  const sl::GameObject& needle = *s.ui().Acceleromter_Needle;
  const sl::GameObject& face = needle.transform.Parent()->gameObject;
  const auto* band = face.GetComponentInChildren<ShiftBandMark>(true);
  ASSERT_NE(band, nullptr);
  s.race.HoldAccelerator(true);
  float firstGreen = 1, lastGreen = 1;  // 1: not seen (the needle only reaches 0..-75)
  // At half a degree a frame the full 75 degrees take 150 frames, so 160 are enough for the needle
  // to pass through the green completely, and the start must not come before that.
  for (int i = 0; i < 160 && !TriggerSystem::Timer; ++i) {
    s.race.Frame(s.hands);
    if (!s.gm().Perfect_Accelerate) continue;
    // Turns the 0 to 360 reading into a signed one: 330 becomes -30. The angles then fall steadily
    // as the needle winds up, and a positive value can mean nothing but the "not seen" marker.
    const float z = sl::mathf::DeltaAngle(0, needle.transform.LocalEulerAngles().z);
    // The first green angle is stored once, while the marker is still there, whereas the last is
    // overwritten on every green frame. Green from -40 to -50 leaves firstGreen at -40 and
    // lastGreen at -50, and the arc has to span the 10 degrees between them.
    if (firstGreen > 0) firstGreen = z;
    lastGreen = z;
  }
  ASSERT_FALSE(TriggerSystem::Timer) << "the gauge wound through its band before the start";
  ASSERT_LT(firstGreen, 0) << "the needle reached the green while the countdown ran";
  ASSERT_LT(lastGreen, firstGreen);
  // The needle moves half a degree a frame: the arc's ends lie within one frame of the first and
  // last green angles.
  EXPECT_NEAR(sl::mathf::DeltaAngle(MarkAngle(*band, *band->startMark), firstGreen), 0, 0.6) << firstGreen;
  EXPECT_NEAR(sl::mathf::DeltaAngle(MarkAngle(*band, *band->endMark), lastGreen), 0, 0.6) << lastGreen;
  EXPECT_NEAR(band->arc->FillAmount() * 360, firstGreen - lastGreen, 1.1);
  EXPECT_NEAR(sl::mathf::DeltaAngle(band->arc->fillTurn, MarkAngle(*band, *band->startMark)), 0, 1e-3)
      << "the arc's fill starts at its start tick";

  // Its numbers are the tachometer's, so the reading holds when the tachometer takes over.
  const auto* marks = face.GetComponent<DialFace>();
  ASSERT_NE(marks, nullptr);
  const float limit = s.race.PlayerCar()->GetComponentInChildren<GasMotor>(true)->maxRPM;
  EXPECT_FLOAT_EQ(marks->maxRPM, limit);
  int shown = 0;
  for (std::size_t k = 0; k < marks->numbers.size(); ++k) {
    const sl::Text& number = *marks->numbers[k];
    const float angle = DialFace::Angle(static_cast<float>(k), limit);
    // This gauge's needle stops at -75, so numbers it could not reach are hidden even if they lie
    // within the rev limit. The tachometer's angle function is used for the rest, which keeps both
    // dials readable in the same way.
    EXPECT_EQ(number.gameObject.ActiveSelf(), angle >= -75) << k << " thousand: within the needle's reach";
    if (!number.gameObject.ActiveSelf()) continue;
    ++shown;
    EXPECT_NEAR(sl::mathf::DeltaAngle(NumberAngle(number), angle), 0, 0.01) << k;
  }
  EXPECT_GE(shown, 6);
}

TEST(GameplayGauges, TheShiftLightFillsTowardsTheBandFlashesInItAndGlowsRedPastIt) {
  Scene s(3, 2);
  s.StartRace();
  const auto* inputs = s.race.PlayerCar()->GetComponent<Car_Inputs_Custom>();
  auto* motor = s.race.PlayerCar()->GetComponentInChildren<GasMotor>(true);
  ASSERT_TRUE(inputs && motor);
  motor->SetEnabled(false);
  const auto* light = s.ui().Rpm_Meter->GetComponentInChildren<ShiftLight>(true);
  ASSERT_NE(light, nullptr);
  const int lamps = static_cast<int>(light->lamps.size());
  ASSERT_GE(lamps, 5);
  const float early = inputs->Early_Shift_Value, late = inputs->Late_Shift_Value;
  // One stretch of the rev range and what the lamps must do there. The bounds hold for each single
  // frame, while flashes is judged over the whole half second.
  struct Case {
    const char* where;
    float pitch;
    int fewest, most;  // lamps lit over half a second: at least `fewest` each frame, at most `most`
    bool flashes;      // all lamps and none both seen
    sl::Color color;   // of the lit lamps
  };
  // The pitches are derived from this car's band, one for each stretch. With a band of 0.80 to
  // 0.90 and an approach of 0.20 they would be 0.55, 0.70, 0.85 and 0.95. While approaching, at
  // least one lamp is lit but not the full row, so the player can tell it from the band.
  const Case cases[] = {
      {"below the approach", early - light->approach - 0.05f, 0, 0, false, light->offColor},
      {"approaching", early - light->approach * 0.5f, 1, lamps - 1, false, light->approachColor},
      {"in the band", (early + late) * 0.5f, 0, lamps, true, light->bandColor},
      {"past the band", late + 0.05f, lamps, lamps, false, light->pastColor},
  };
  const auto same = [](sl::Color a, sl::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // No frames are left for settling, as there are for the needle: the light must follow the
    // engine's reading within the first frame, or the bounds below fail.
    motor->targetPitch = c.pitch;
    bool sawAll = false, sawNone = false;
    for (int i = 0; i < 30; ++i) {
      s.race.Frame(s.hands);
      EXPECT_GE(light->lit, c.fewest);
      EXPECT_LE(light->lit, c.most);
      sawAll = sawAll || light->lit == lamps;
      sawNone = sawNone || light->lit == 0;
      // Lamps light from index 0 upwards without gaps. With 3 of 5 lit, lamps 0 to 2 carry the
      // stretch's colour and lamps 3 and 4 the off colour.
      for (int k = 0; k < lamps; ++k)
        EXPECT_TRUE(same(light->lamps[static_cast<std::size_t>(k)]->color, k < light->lit ? c.color : light->offColor))
            << "lamp " << k << " of " << light->lit << " lit";
    }
    // Flashing means that the full row and the empty row both occurred. Past the band only the
    // full row is seen, below the approach only the empty one, and while approaching neither, so
    // those three give false.
    EXPECT_EQ(c.flashes, sawAll && sawNone);
  }
}

TEST(GameplayGauges, TheCountdownPromptsALaunchAndThePerfectLaunchIsShown) {
  Scene s(3);
  const UIController& ui = s.ui();
  const auto text = [](const sl::Ref<sl::GameObject>& o) { return o->GetComponentInChildren<sl::Text>(true)->text; };
  s.race.HoldAccelerator(true);
  for (int i = 0; i < 300 && !s.gm().Perfect_Accelerate; ++i) s.race.Frame(s.hands);
  ASSERT_TRUE(s.gm().Perfect_Accelerate) << "the launch needle reached the green";
  // One frame more than the loop, so that the prompts can catch up with the flag that has just
  // been set. The same is done further down before the praise for the launch is looked for.
  s.race.Frame(s.hands);
  ASSERT_FALSE(TriggerSystem::Timer) << "still counting down";
  ASSERT_TRUE(HeadlessRace::Shown(s.gm().launchPromptObj));
  EXPECT_FALSE(HeadlessRace::Shown(ui.Shift_Perfect_Prompt)) << "no call to shift before the start";
  EXPECT_EQ(text(s.gm().launchPromptObj).find("SHIFT"), std::string::npos);
  EXPECT_FALSE(HeadlessRace::Shown(s.gm().shiftBlinker)) << "the gear buttons are not up yet";
  EXPECT_FALSE(HeadlessRace::Shown(s.gm().perfectLaunchObj));

  s.engine().GetInput().PressKey(sl::Key::Return);  // go, with the needle in the green
  // The loop stops on the very frame the race is released, so the checks that follow catch even a
  // shift prompt that flickers up for a single frame at GO.
  for (int i = 0; i < 3 && !TriggerSystem::Timer; ++i) s.race.Frame(s.hands);
  s.engine().GetInput().ReleaseKey(sl::Key::Return);
  ASSERT_TRUE(TriggerSystem::Timer);
  EXPECT_FALSE(HeadlessRace::Shown(ui.Shift_Perfect_Prompt)) << "GO is no call to shift";
  EXPECT_FALSE(HeadlessRace::Shown(s.gm().launchPromptObj)) << "the launch is over";
  EXPECT_EQ(ui.needle->sprite, ui.needle_blue);
  s.race.Frame(s.hands);
  ASSERT_TRUE(HeadlessRace::Shown(s.gm().perfectLaunchObj));
  EXPECT_EQ(text(s.gm().perfectLaunchObj), "PERFECT LAUNCH!");
  EXPECT_EQ(s.gm().perfectLaunchObj->transform.Parent(), ui.Perfect_Obj->transform.Parent());
  EXPECT_EQ(s.gm().perfectLaunchObj->GetComponent<sl::UIRect>()->AnchoredPosition(),
            ui.Perfect_Obj->GetComponent<sl::UIRect>()->AnchoredPosition())
      << "where the shift judgements show";
  EXPECT_EQ(text(ui.Shift_Perfect_Prompt), "SHIFT NOW!") << "the race's shift prompt is its own";
  for (int i = 0; i < 120; ++i) s.race.Frame(s.hands);
  EXPECT_FALSE(HeadlessRace::Shown(s.gm().perfectLaunchObj)) << "it flashes, then goes";

  Scene sloppy(3);  // released without revving: nothing to praise
  for (int i = 0; i < 600 && !TriggerSystem::Timer; ++i) sloppy.race.Frame(sloppy.hands);
  sloppy.race.Frame(sloppy.hands);
  ASSERT_TRUE(TriggerSystem::Timer);
  EXPECT_FALSE(HeadlessRace::Shown(sloppy.gm().perfectLaunchObj));
}

TEST(GameplayGauges, EveryPictureNameTheSceneSetsDrawsAKnownPicture) {
  for (int level : {1, 8}) {  // the tutorial, and a jet level
    SCOPED_TRACE("level " + std::to_string(level));
    HeadlessRace race(ShippedContent(), {.level = level, .car = 5});
    std::set<std::string> unknown;
    int frame = 0;
    const auto look = [&](HeadlessRace& r) {
      // Looks at every twentieth call, three times a second, which keeps the search through all
      // objects affordable over a whole race. Names found are kept in the set, so one that shows
      // for a while and disappears again is still reported.
      if (++frame % 20 != 0) return;  // the names set as the race goes (needles, indicator, banner)
      for (const std::string& u : UnknownPictures(r.GetEngine())) unknown.insert(u);
    };
    look(race);
    const auto driver = MakeDriver(DriverKind::perfect);
    race.Run(*driver, look);
    // The message is evaluated only when the check fails, that is when the set has an element, so
    // begin() may be dereferenced here.
    EXPECT_TRUE(unknown.empty()) << *unknown.begin();
  }

  // Each kind of name a component holds to show later is looked at.
  Scene s(3);
  // The scene has to be free of unknown names before the swaps start; otherwise the count of
  // exactly one below could not be put down to the name just planted.
  EXPECT_TRUE(UnknownPictures(s.engine()).empty());
  UIController& ui = s.ui();
  auto* gauge = ui.Acceleromter_Needle->GetComponent<Needle_Rotate>();
  auto* banner = s.gm().levelFinishShashka->GetComponent<GameEndingAnim>();
  // One holder for each kind of place a name can sit: the controller's fields, the gauge's fields,
  // an entry of the banner's list and a sprite on show now. The pointers let one loop overwrite
  // them all in the scene itself.
  std::string* holders[] = {&ui.needle_red,
                            &gauge->needleGreen,
                            &gauge->late_indicator,
                            &gauge->perfect_indicator,
                            &banner->imagesOfFinish[1],
                            &ui.needle->sprite};
  for (std::string* name : holders) {
    // The old name is put back at the end of each round, so there is one wrong name in the scene
    // at a time and the finding belongs to this holder.
    const std::string kept = *name;
    *name = "needle_purple";
    const std::vector<std::string> found = UnknownPictures(s.engine());
    ASSERT_EQ(found.size(), 1u) << kept;
    EXPECT_NE(found[0].find("'needle_purple'"), std::string::npos) << found[0];
    *name = kept;
  }
}

TEST(GameplayGauges, StartUpChecksThePicturesOfTheGameplayScene) {
  // The check builds a gameplay scene of its own, which sets the session's statics. The two lines
  // below hold it to clearing them again, since whatever comes after start-up would otherwise see
  // a race under way.
  EXPECT_NO_THROW(CheckGameplayPictures(ShippedContent()));
  EXPECT_EQ(GameManager::GM.Get(), nullptr) << "the probe scene leaves no race behind";
  EXPECT_EQ(GameManager::CurrentLevelNo, 0);
}

TEST(GameplayScene, EverySoundHasASynthesiser) {
  Scene s(9, 4);
  std::set<std::string> unknown;
  // Sounds on inactive objects are included because they may be switched on later in the race,
  // when an unknown clip would be much harder to notice.
  for (const sl::GameObject* o : s.engine().Objects())  // switched-off ones too
    for (const sl::AudioSource* a : o->GetComponents<sl::AudioSource>())
      if (a->clip && !sl::audio::IsKnownClip(a->clip->name)) unknown.insert(a->clip->name);
  EXPECT_TRUE(unknown.empty()) << (unknown.empty() ? "" : *unknown.begin());
}

TEST(GameplayScene, StartingARaceSendsItsEventsAroundTheSceneLoad) {
  sl::testing::TempDir dir;
  // The log is declared after the directory and before the runtime. Destruction runs the other
  // way, so the engine goes first while its event client still exists, and the log is closed
  // before its directory is removed.
  sl::analytics::EventLogClient events(dir / "events.jsonl");
  sl::HeadlessRuntime run;
  sl::Engine& engine = run.GetEngine();
  // The same client is passed for both roles, plain events and level progression, so both kinds
  // end up in one file and their order can be checked.
  engine.AddSystem<Analytics>(events, events);
  RegisterScenes(engine, ShippedContent());
  StartRaceScene(engine, 7);
  // Level and opponent are read before any frame is run: they have to be set by the call itself,
  // because the scene takes them up when it loads.
  EXPECT_EQ(GameManager::CurrentLevelNo, 7);
  EXPECT_EQ(GameManager::Enemy_Index, 7);
  run.RunFrames(1);
  EXPECT_EQ(engine.ActiveSceneName(), kGameplayScene);
  // Read while the client still has the file open, so the events must have been written out by
  // now. At least two lines are asked for, not exactly two, as the scene may log more of its own;
  // the first two are fixed in order.
  std::ifstream in(dir / "events.jsonl");
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "MainMenu:StartGamePlayclicked");
  EXPECT_EQ(lines[1]["name"], "LevelProgression");
  EXPECT_EQ(lines[1]["parameter"], "Started");
  EXPECT_EQ(lines[1]["value"], "Level7");
  // The statics outlive this test's engine. Without the reset, a later test in the same process
  // would start with level 7 still set, and the start-up test above expects CurrentLevelNo to be
  // 0.
  ResetRaceSessionStatics();
}

// ---------------------------------------------------------------- broken content

void Write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

// Reads the file into one string, byte for byte through the stream buffer, so white space is kept.
// A file that cannot be opened gives an empty string, which the JSON parser then rejects.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GameplayContent, BrokenAssetsStopStartUpNamingTheFile) {
  const std::filesystem::path shipped = SL_ASSET_DIR;
  // Each case damages one file and names the file the error must mention, along with a piece of
  // text that narrows down the complaint. The damage is a function, so a case can delete,
  // overwrite or edit.
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> breakIt;
    const char* file;
    const char* says;
  } cases[] = {
      {"levels not JSON", [](const auto& d) { Write(d / "levels.json", "{ levels: "); }, "levels.json", ""},
      {"no car list", [](const auto& d) { std::filesystem::remove(d / "cars.json"); }, "cars.json", ""},
      {"nine cars",
       [](const auto& d) {
         auto j = nlohmann::json::parse(Slurp(d / "cars.json"));
         j["cars"].erase(j["cars"].end() - 1);
         Write(d / "cars.json", j.dump());
       },
       "cars.json", "10 cars"},
      {"opponent without a car",
       [](const auto& d) {
         auto j = nlohmann::json::parse(Slurp(d / "levels.json"));
         // The car numbers run from 0 to 9, so 12 refers to no car. The JSON stays well-formed and
         // the fault lies between the two files, which is why the message has to name the slot.
         j["opponents"][5]["car"] = 12;
         Write(d / "levels.json", j.dump());
       },
       "levels.json", "slot 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sl::testing::TempDir dir;
    // Every case starts from fresh copies in a directory of its own, so one case's damage does not
    // leak into the next and the shipped files stay untouched.
    for (const char* f : {"cars.json", "levels.json"}) std::filesystem::copy_file(shipped / f, dir / f);
    c.breakIt(dir.Path());
    try {
      sl::HeadlessRuntime run;
      RegisterScenes(run.GetEngine(), dir.Path());
      // Reached only when loading raised nothing. An exception of another type is not caught below
      // and fails the test as well, so start-up has to report broken content as a ContentError.
      ADD_FAILURE() << "start-up went on";
    } catch (const ContentError& e) {
      const std::string message = e.what();
      // The full path in the temporary directory is looked for, not just the file's name, so the
      // message must tell the user which copy of the file was read.
      EXPECT_NE(message.find((dir / c.file).string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace game
