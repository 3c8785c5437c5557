#pragma once
// A small race scene for the race session's tests, independent of the game's scene builders.
//
//   RaceFixture f;                       // headless, 0.05 s frames, an in-memory store
//   f.Build({.level = 5});               // registers and loads the scene, runs its first frame
//   f.RunSeconds(0.5);                   // the hold ends
//   GameManager& gm = *f.gm;
//
// The scene: a race session (GameManager, Distance_Calculator) with a finish line; a complete
// interface controller (prompts, gauges, texts, progress bars, panels); a spawner whose templates
// are stub cars (a body, car controls, an engine whose targetPitch the test sets); 21 opponent
// slots of stub opponents; a camera rig of recording stand-ins behind the hand-over links; a
// start animation with the start request timer; the finish banner. No physics world: bodies keep
// their drag and kinematic flags but do not move unless a test moves them. With `physics` the
// scene gets a world and a road, and the finish line (a trigger across the road at the finish
// point, z = 400) decides the race by itself.
//
// Every race session static is reset when the fixture is made, so tests don't leak into each other.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_data/car_types.h"
#include "game_data/level_table.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/presentation.h"
#include "platform/physics/physics.h"
#include "platform/store/memory_store.h"
#include "platform/ui/graphic.h"
#include "race/car_inputs_custom.h"
#include "race/game_manager.h"
#include "race/gauges.h"
#include "race/presentation/start_presentation.h"
#include "race/race_links.h"
#include "race/trigger_system.h"
#include "race/vehicle_menu.h"
#include "race_ui/ui_controller.h"
#include "vehicle/gas_motor.h"

namespace game::testing {

// ---- recording stand-ins behind the hand-over links
struct FakeBoostCamera : sl::Component, links::BoostCameraEffect {
  int boosts = 0;
  void StartBoost() override { ++boosts; }
};
struct FakeShake : sl::Component, links::CameraShake {
  float shake = 0.2f;
  float GetShake() const override { return shake; }
  void SetShake(float amount) override { shake = amount; }
};
struct FakeDrift : sl::Component, links::RandomDrift {
  int starts = 0;
  void startLerp() override { ++starts; }
};
struct FakeChaseCamera : sl::Component, links::ChaseCamera {
  sl::Transform* target = nullptr;
  int initializations = 0;
  bool stayFlat = false;
  void SetTarget(sl::Transform* t) override { target = t; }
  void Initialize() override { ++initializations; }
  void SetStayFlat(bool flat) override { stayFlat = flat; }
};
struct FakeCutScene : sl::Component, links::CutSceneCamera {
  sl::GameObject* subject = nullptr;
  void SetTransform(sl::GameObject* car) override { subject = car; }
};
struct FakeBanner : sl::Component, links::FinishBanner {
  int picture = -1;
  sl::GameObject* panel = nullptr;
  void changePic(int no) override { picture = no; }
  void SetPanelToReveal(sl::GameObject* p) override { panel = p; }
};

struct RaceOptions {
  int level = 1;
  std::string scene = "Gameplay";
  bool tutorial = false;                       ///< GameManager::isToturial as authored
  int opponentSlots = LevelTable::kSlotCount;  ///< how many entries Enemy_Cars gets
  bool levelTable = true;
  bool coinsText = true;
  int carIndex = 0;
  /// A physics world with a flat road along +z (800 m from z = −50) and the vehicle settings.
  bool physics = false;
  /// The spawner's templates; empty: two stub cars.
  std::vector<sl::Factory> cars = {};
  /// Builds the opponent of a slot; unset: stub opponents.
  std::function<sl::GameObject*(sl::Engine&, int slot)> opponent = {};
};

/// The interface controller, counting the race's hand-overs so the tests see them happen; each
/// call then does what the controller always does.
class RecordingUI : public UIController {
 public:
  int levelCompleteCalls = 0;
  int levelFailCalls = 0;
  int restrictCalls = 0;

  void LevelComplete() override {
    ++levelCompleteCalls;
    UIController::LevelComplete();
  }
  void LevelFail() override {
    ++levelFailCalls;
    UIController::LevelFail();
  }
  void Restrict_() override {
    ++restrictCalls;
    UIController::Restrict_();
  }
};

class RaceFixture {
 public:
  explicit RaceFixture(float frameSeconds = 0.05f);
  ~RaceFixture();
  RaceFixture(const RaceFixture&) = delete;
  RaceFixture& operator=(const RaceFixture&) = delete;

  /// Sets the level, registers the scene and loads it; returns after the frame that starts it.
  void Build(const RaceOptions& options = {});

  void RunFrames(int n) { run.RunFrames(n); }
  void RunSeconds(double s) { run.RunSeconds(s); }
  /// Runs until the start request has released the cars (Start_Input has run).
  void StartRace();
  /// The hold has ended (0.5 s after the first frame).
  void EndHold() { RunSeconds(0.55); }

  sl::HeadlessRuntime run;
  sl::Engine& engine;
  sl::MemoryStore store;
  std::shared_ptr<const LevelTable> table;

  // The scene, after Build.
  GameManager* gm = nullptr;
  RecordingUI* ui = nullptr;
  VehicleMenu* spawner = nullptr;
  Needle_Rotate* launchGauge = nullptr;
  Distance_Calculator* distances = nullptr;
  TriggerSystem* finish = nullptr;
  _321* countdown = nullptr;
  /// The countdown animation asks for the start at its end; tests that start with Return clear it.
  bool countdownEnds = true;
  sl::Animator* startAnimator = nullptr;
  FakeBoostCamera* boostCamera = nullptr;
  FakeShake* shake = nullptr;
  FakeDrift* drift = nullptr;
  FakeChaseCamera* chase = nullptr;
  FakeCutScene* cutscene = nullptr;
  FakeBanner* banner = nullptr;
  sl::ScreenEffects* blur = nullptr;
  std::vector<sl::GameObject*> opponents;  ///< by slot
  sl::GameObject* opponentParent = nullptr;

  // The player's car, after Build.
  sl::GameObject* car = nullptr;
  Car_Inputs_Custom* inputs = nullptr;
  GasMotor* motor = nullptr;
  sl::Rigidbody* body = nullptr;
  sl::Collider* playerCollider = nullptr;

  /// The opponent's body collider ("AI"), for a slot.
  static sl::Collider* ColliderOf(sl::GameObject* car);
  /// Sets the stub engine's targetPitch (what the controls and the tachometer read).
  void SetPitch(float p) { motor->targetPitch = p; }

 private:
  void BuildScene(sl::Engine& e, const RaceOptions& options);
};

/// The stub player car: root "Player" (Rigidbody, VehicleParent, Car_Inputs_Custom, VehicleAssist
/// disabled, CustomFollowAI) with children Engine (GasMotor), Body (BoxCollider tagged "Player"),
/// TireSmoke (two ParticleSystems) and TireTrigger. Its tyre marks are objects named "TireMark".
sl::GameObject* BuildStubCar(sl::Engine& e);
/// A stub opponent: root "AI" (Rigidbody, AI_Controller, FollowAI) with a Body collider tagged
/// "AI" and a TireTrigger child.
sl::GameObject* BuildStubOpponent(sl::Engine& e, const std::string& name);

/// The shipped car list (assets/cars.json), read once.
const std::vector<CarSpec>& Cars();
/// The player's car from the car data with the race controls, as the gameplay scene builds it.
sl::Factory PlayerCar(const CarSpec& spec);

}  // namespace game::testing
