/*
 * Runs one race from spawn to result. Awake spawns and holds the cars, Start launches the _Wait
 * hold, and Start_Input releases the cars and sets the state the per-frame code reads. Other
 * components talk to it through static flags: Update turns one-shot flags into feedback and clears
 * them, while ShowPrompts follows the level signals without clearing them. FixedUpdate drives the
 * pedal relay and the tachometer. At the finish, levelComplete or levelFail records a pending
 * outcome before its timed sequence starts, and HandOver takes that outcome once. Scene references
 * may be empty, so steps look them up and skip what is absent.
 */
#include "race/game_manager.h"

// Sections: static state · creation and start · the hold · race start · each frame ·
// each physics step · gear relays · win and loss · focus helpers.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "game_data/level_table.h"
#include "menu/links/menu_links.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/graphic.h"
#include "progression/saved_progress.h"
#include "race/car_inputs_custom.h"
#include "race/gauges.h"
#include "race/opponent/ai_controller.h"
#include "race/race_interface.h"
#include "race/race_links.h"
#include "race/race_sounds.h"
#include "race/trigger_system.h"
#include "race/vehicle_menu.h"
#include "services/analytics.h"
#include "vehicle/gas_motor.h"
#include "vehicle/suspension.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/wheel.h"

namespace game {

namespace mathf = sl::mathf;

namespace {

// An empty reference is ignored, which lets callers switch optional scene objects without checking
// them first.
void SetActive(const sl::Ref<sl::GameObject>& object, bool active) {
  if (sl::GameObject* o = object.Get()) o->SetActive(active);
}

// An empty reference counts as inactive. The answer is the object's own switch, so an object under
// a switched-off parent can still read as active.
bool IsActive(const sl::Ref<sl::GameObject>& object) {
  const sl::GameObject* o = object.Get();
  return o && o->ActiveSelf();
}

/// The judgements take turns in one place on screen: showing one takes the others down, so two
/// never show at once (a new one replaces one still flashing).

sl::Rigidbody* BodyOf(const sl::Ref<sl::GameObject>& object) {
  const sl::GameObject* o = object.Get();
  return o ? o->GetComponent<sl::Rigidbody>() : nullptr;
}

void SetKinematic(const sl::Ref<sl::GameObject>& object, bool kinematic) {
  if (sl::Rigidbody* rb = BodyOf(object)) rb->SetKinematic(kinematic);
}

/// Holds a car still on its springs from its spawn to the start. Its wheels take no ground before
/// the start, so a car left to physics would sink onto its belly and bounce back up at GO.
void HoldOnSprings(const sl::Ref<sl::GameObject>& object, const sl::Engine& engine) {
  sl::GameObject* car = object.Get();
  if (!car) return;
  // Physics lets go of the car before it is posed, so gravity cannot move it off the ride height
  // that StandOnSprings gives it.
  SetKinematic(object, true);
  const sl::PhysicsWorld* world = sl::PhysicsWorld::Of(engine);
  // The springs are posed for the weight the physics world will apply; 9.81 stands in when the
  // engine has no physics world.
  StandOnSprings(*car, world ? world->Gravity().Magnitude() : 9.81f);
}

float DistanceBetween(const sl::GameObject& a, const sl::GameObject& b) {
  return sl::Vector3::Distance(a.transform.Position(), b.transform.Position());
}

// Climbs the given number of parents: 0 gives the object itself, 1 its parent (the camera's
// drift), 2 its grandparent (the chase camera). Running out of parents gives null, as does an
// empty reference.
sl::GameObject* Ancestor(const sl::Ref<sl::GameObject>& object, int levels) {
  sl::Transform* t = object ? &object->transform : nullptr;
  for (int i = 0; i < levels && t; ++i) t = t->Parent();
  return t ? &t->gameObject : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- static state

void GameManager::SetUpdateMeter(bool on) {
  // Both flags must change together: the needle and the prompts read Update_Meter, the wheels read
  // groundContact. Writing one directly would let the dial and the wheels disagree on whether the
  // race is running.
  Update_Meter = on;
  Wheel::groundContact = on;
}

// These flags are static and outlive the scene, so a reload alone would not clear them. The level
// and car choices are left as they are, so a restart runs the same race.
void GameManager::Reset() {
  GameOver = false;
  Give_Boost = false;
  SetUpdateMeter(false);
  GameStart = false;
  Early_Shift = false;
  Perfect_Shift = false;
  Late_Shift = false;
  Perfect_Prompt = false;
  Late_Prompt = false;
  ChangeGear = false;
  TriggerSystem::Timer = false;
}

// ---------------------------------------------------------------- creation and start

void GameManager::Awake() {
  if (const LevelTable* table = levelTable.get()) {
    const LevelDifficulty d = table->Difficulty(CurrentLevelNo);
    Drag_Value = d.Drag_Value;
    Boost_Value = d.Boost_Value;
    // The table gives a difficulty even where it has no entry for the level; in that case the
    // texts authored in the scene stay.
    if (const LevelInfo* level = table->Level(CurrentLevelNo)) {
      Txt_Chapter = level->chapter;
      Txt_LvlDescription = level->description;
      Txt_Task = level->task;
    }
  } else {
    // Without a table the defaults of LevelDifficulty replace whatever the scene set for
    // Drag_Value and Boost_Value.
    const LevelDifficulty d;
    Drag_Value = d.Drag_Value;
    Boost_Value = d.Boost_Value;
  }

  GM = this;
  SetUpdateMeter(false);
  GameOver = false;
  // Reset() leaves the signals the controls recompute every race frame; the last race's would
  // show its "get set" prompt through this race's countdown.
  Early_Prompt = false;
  Get_Ready = false;
  // A race left for the menu without a restart keeps the clock flag set; the next race's clock
  // would then run through its countdown.
  TriggerSystem::Timer = false;
  // The hold's wait runs on scaled time, so a slowed or stopped clock carried in from earlier
  // would stretch the countdown or stall it.
  GetEngine().SetTimeScale(1);
  _target = target;

  // The spawn has to come before the idle sound below, because PlayerEngineClip looks for the
  // motor on the spawned car.
  if (VehicleMenu* vm = VM.Get()) {
    vm->SpawnVehicle(Car_Index);
    HoldOnSprings(vm->newVehicle, GetEngine());
  }
  // The idle under the countdown is the player's own engine.
  if (const sl::GameObject* idle = Engine.Get())
    if (auto* sound = idle->GetComponent<sl::AudioSource>())
      if (sl::AudioClipRef voice = PlayerEngineClip()) sound->clip = std::move(voice);

  UC = uicontroller;
  if (RaceInterface* ui = UC.Get()) {
    if (sl::Text* t = ui->Txt_Chapter.Get()) t->text = Txt_Chapter;
    if (sl::Text* t = ui->Txt_LvlDescription.Get()) t->text = Txt_LvlDescription;
    if (sl::Text* t = ui->Txt_Task.Get()) t->text = Txt_Task;
  }

  ChooseOpponent();
}

// Goes through the spawner and not Current_Car, which Start_Input fills in later, so the clip can
// be had during the countdown. A break anywhere in the chain from spawner to car, motor and sound
// gives null, and Awake then keeps the idle's own clip.
sl::AudioClipRef GameManager::PlayerEngineClip() const {
  const VehicleMenu* vm = VM.Get();
  const sl::GameObject* car = vm ? vm->newVehicle.Get() : nullptr;
  const GasMotor* motor = car ? car->GetComponentInChildren<GasMotor>(true) : nullptr;
  const sl::AudioSource* sound = motor ? motor->gameObject.GetComponent<sl::AudioSource>() : nullptr;
  return sound ? sound->clip : nullptr;
}

// Switches the candidates off, then brings out the one whose slot belongs to the level. In a
// tutorial the cars keep their authored state, and the training scene leaves before a choice is
// made, so Enemy_Car stays as the scene set it.
void GameManager::ChooseOpponent() {
  if (!isToturial)
    for (const auto& car : Enemy_Cars) SetActive(car, false);
  if (GetEngine().ActiveSceneName() == "Scene_0_Training") return;

  const int slot = LevelTable::OpponentSlot(CurrentLevelNo);
  // The slot is checked against the list before use, since a negative or too large index would
  // read outside it. An empty entry ends up in the same place as a bad slot: no opponent.
  sl::GameObject* chosen = slot >= 0 && slot < static_cast<int>(Enemy_Cars.size())
                               ? Enemy_Cars[static_cast<std::size_t>(slot)].Get()
                               : nullptr;
  if (!chosen) {
    // Clearing both references is what makes racing alone work: the later steps test them and pass
    // over the opponent's release, drag and distance.
    Enemy_Car = nullptr;
    _Rigidbody_Enemy = nullptr;
    sl::debug::Log(fmt::format("No opponent in slot {} for level {}: racing without one", slot, CurrentLevelNo));
    return;
  }
  Enemy_Car = chosen;
  // The car leaves its parent before it is switched on, so the parent's movement and active state
  // no longer bear on it.
  chosen->transform.SetParent(nullptr, true);
  chosen->SetActive(true);
  _Rigidbody_Enemy = chosen->GetComponent<sl::Rigidbody>();
  HoldOnSprings(Enemy_Car, GetEngine());
  sl::debug::Log(fmt::format("Opening This jet : {}", slot));
  // The development override (AllowTesting) belongs to a desktop editor this game does not have.
}

void GameManager::Start() {
  // Level 1 alone may run as a tutorial; on other levels the flag is dropped here, before _Wait
  // and Start_Input branch on it.
  if (CurrentLevelNo != 1) isToturial = false;
  GetEngine().SetResolution(1024, 576, true);
  // Freezes the countdown animation on its first frame; _Wait sets the speed back to 1 when the
  // hold ends.
  if (sl::GameObject* anim = Starting_Anim.Get())
    if (auto* animator = anim->GetComponent<sl::Animator>()) animator->speed = 0;
  if (RaceInterface* ui = UC.Get())
    if (sl::GameObject* fade = ui->FadePanel.Get())
      if (auto* tween = fade->GetComponent<sl::PanelTween>()) tween->Play();
  // Must be found before _Wait starts, because that sequence writes the cars and the route lengths
  // into it.
  _DistanceCalculator = gameObject.GetComponent<Distance_Calculator>();

  // A race launched without the level map (a tool, a test) has no menu choice: the level
  // table's rival stands in.
  opponentValues.player_Name = MainMenuStatics::opponentName;
  if (opponentValues.player_Name.empty())
    if (const LevelTable* table = levelTable.get())
      if (const LevelInfo* level = table->Level(CurrentLevelNo)) opponentValues.player_Name = level->rival;

  if (const sl::GameObject* cam = MainCamera.Get()) motionBlur = cam->GetComponent<sl::ScreenEffects>();
  StartSequence("_Wait", _Wait());

  if (Analytics* analytics = Analytics::Of(GetEngine()))
    analytics->SendCustom(analytics::LevelStarted(GetEngine().ActiveSceneName()));
  if (sl::Text* t = coinsWinText.Get()) t->text = std::to_string(coinsToWin);
}

void GameManager::giveReflection(sl::GameObject* /*car*/) {}

// ---------------------------------------------------------------- the hold

sl::Sequence GameManager::_Wait() {
  // Half a second of game time passes before the countdown moves. The distances are measured after
  // it, with the cars standing at their start positions.
  co_await sl::Wait(0.5f);
  if (sl::GameObject* anim = Starting_Anim.Get())
    if (auto* animator = anim->GetComponent<sl::Animator>()) animator->speed = 1;

  const sl::Ref<sl::GameObject> car = VM ? VM->newVehicle : sl::Ref<sl::GameObject>();
  SetKinematic(car, true);
  Distance_Calculator* dc = _DistanceCalculator.Get();
  const sl::GameObject* finish = Destination.Get();
  if (dc) {
    dc->PlayerCar = car;
    // The straight-line distance from car to finish is the full length that progress is measured
    // against. It is left unset when the car or the finish is absent.
    if (car && finish) dc->Player_TotalDistance = DistanceBetween(*car, *finish);
  }
  SetKinematic(Enemy_Car, true);
  // A tutorial stops here, so no opponent or opponent distance is given to the distance
  // calculator.
  if (isToturial) co_return;

  if (sl::Rigidbody* rb = _Rigidbody_Enemy.Get()) rb->SetKinematic(true);
  if (dc) {
    dc->EnemyCar = Enemy_Car;
    if (Enemy_Car && finish) dc->Enemy_TotalDistance = DistanceBetween(*Enemy_Car, *finish);
  }
}

// ---------------------------------------------------------------- race start

sl::Rigidbody* GameManager::PlayerBody() const { return BodyOf(Current_Car); }

// Turns the held scene into a running race. Current_Car comes first because PlayerBody reads it,
// and _Inputs and _Motor are cached here for the per-frame steps, which do nothing with the car
// until these are set.
void GameManager::Start_Input() {
  if (VehicleMenu* vm = VM.Get()) Current_Car = vm->newVehicle;
  sl::GameObject* car = Current_Car.Get();
  _Inputs = car ? car->GetComponent<Car_Inputs_Custom>() : nullptr;
  TriggerSystem::Timer = true;

  if (sl::Rigidbody* rb = PlayerBody()) {
    rb->SetKinematic(false);
    rb->drag = 0;
  }
  SetKinematic(Enemy_Car, false);
  if (!isToturial) {
    if (sl::GameObject* enemy = Enemy_Car.Get())
      if (auto* recorder = enemy->GetComponentInChildren<AI_Controller>(true)) recorder->raceCompleted = false;
    if (sl::Rigidbody* rb = _Rigidbody_Enemy.Get()) rb->SetKinematic(false);
  }

  // A start before the countdown's end: the countdown goes on to GO at once and the level's banner
  // goes, or both would stand over the race.
  if (startAnimGoTime >= 0)
    if (sl::GameObject* anim = Starting_Anim.Get())
      if (auto* animator = anim->GetComponent<sl::Animator>()) animator->SkipTo(startAnimGoTime);
  if (auto* intro = links::Find<links::IntroCamera>(introCamera.Get())) intro->EndIntro();

  RaceInterface* ui = UC.Get();
  if (ui) {
    SetActive(ui->Level_Start, false);
    SetActive(ui->Rpm_Meter, true);
    SetActive(ui->gear_btn, true);
    SetActive(ui->camChange_btn, true);
    SetActive(ui->gearUpText, true);
    SetActive(ui->Acceleromter_Meter, false);
    if (sl::GameObject* launch = ui->Acceleromter_Needle.Get()) {
      // The tachometer takes over at the angle where the launch gauge's needle stands, so
      // FixedUpdate eases on from there instead of jumping.
      currentAngle = launch->transform.LocalEulerAngles();
      if (sl::GameObject* rpm = ui->Rpm_Needle.Get()) rpmNeedleHeld_.Set(*rpm, currentAngle);
    }
  }
  SetUpdateMeter(true);

  _Motor = car ? car->GetComponentInChildren<GasMotor>(true) : nullptr;
  // The motor's own power is noted before a perfect launch can overwrite it below.
  if (const Motor* m = _Motor.Get()) initialEnginePower = m->power;
  if (car)
    if (auto* assist = car->GetComponent<VehicleAssist>()) assist->SetEnabled(true);
  if (ui) SetNeedle(ui->needle_blue);
  // The launch prompt must be taken down by hand. With Update_Meter now on, ShowPrompts looks at
  // the shift prompt instead and would no longer hide this one.
  SetActive(launchPromptObj, false);
  // The launch gauge's signal ends with the countdown; the controls publish the race's from the
  // next frame. Left set, this frame would call for a shift at GO.
  Perfect_Prompt = false;

  if (RaceSounds* sounds = raceSounds.Get()) sounds->Launch(car, Perfect_Accelerate);
  // A perfect launch sets the power to 1 and asks for a boost, which HandleBoost serves from
  // Update. When GivePlayerBoost is on, that step then replaces the 1 with Boost_Value. The flag
  // is cleared so one launch is rewarded once.
  if (Perfect_Accelerate) {
    if (Motor* m = _Motor.Get()) m->power = 1;
    Give_Boost = true;
    Perfect_Accelerate = false;
    ShowJudgement(ui, &perfectLaunchObj);
    if (Car_Inputs_Custom* inputs = _Inputs.Get()) inputs->PlayTireScreech();
  } else if (Motor* m = _Motor.Get()) {
    m->power = initialEnginePower;
  }

  if (car)
    if (sl::Transform* t = car->transform.Find("TireTrigger")) t->gameObject.SetActive(false);
  if (sl::GameObject* enemy = Enemy_Car.Get())
    if (sl::Transform* t = enemy->transform.Find("TireTrigger")) t->gameObject.SetActive(false);
  if (auto* drift = links::Find<links::RandomDrift>(Ancestor(MainCamera, 1))) drift->startLerp();
}

// ---------------------------------------------------------------- each frame

void GameManager::Update() {
  // Blur grows in proportion to speed: a currentSpeed of 150 gives 0.5, and 300 gives 1.
  if (sl::ScreenEffects* blur = motionBlur.Get())
    if (const VehicleMenu* vm = VM.Get()) blur->motionBlurAmount = vm->currentSpeed / 300;

  RaceInterface* ui = UC.Get();
  if (GameStart) {
    if (auto* chase = links::Find<links::ChaseCamera>(Ancestor(MainCamera, 2)))
      if (sl::Component* c = links::AsComponent(chase)) c->SetEnabled(true);
    SetActive(Engine, false);
    SetActive(TireScreech, true);
    if (ui) SetActive(ui->Start_Bar, false);
    // Runs before the judgement and boost steps below, so a perfect launch raised here gets its
    // boost in this same frame.
    Start_Input();
    GameStart = false;
  }

  if (Get_Ready) {
    // The cue is skipped while the early judgement is showing, but the request is used up either
    // way, so it does not appear late.
    if (ui && !IsActive(ui->Early_Obj)) SetActive(ui->Get_Ready, true);
    Get_Ready = false;
  }

  // At most one judgement a frame; the others wait for later frames. A shift's judgement takes
  // the place of the launch's.
  if (Early_Shift) {
    ShowJudgement(ui, ui ? &ui->Early_Obj : nullptr);
    Early_Shift = false;
  } else if (Perfect_Shift) {
    ShowJudgement(ui, ui ? &ui->Perfect_Obj : nullptr);
    Perfect_Shift = false;
  } else if (Late_Shift) {
    ShowJudgement(ui, ui ? &ui->Late_Obj : nullptr);
    Late_Shift = false;
  }

  if (Give_Boost) HandleBoost();
  ShowPrompts();

  // The clock adds up scaled frame time, so it stands still while the time scale is 0. FormatTime
  // also stores the running value as the player's time, so the call matters even without a text to
  // write to.
  if (TriggerSystem::Timer) {
    startTime += GetEngine().Time().deltaTime;
    const std::string clock = FormatTime(startTime);
    if (ui)
      if (sl::Text* t = ui->Txt_TimerText.Get()) t->text = clock;
  }
}

// Serves one boost request: the opponent gets drag that Boost_Func then wears off, and the
// player's motor gets the level's power. Each effect has its own setting, while the sound and the
// camera effect play in both cases.
void GameManager::HandleBoost() {
  if (GiveEnemyDrag)
    if (sl::Rigidbody* rb = _Rigidbody_Enemy.Get()) {
      rb->drag = Drag_Value;
      StartSequence("Boost_Func", Boost_Func());
    }
  if (GivePlayerBoost)
    if (Motor* m = _Motor.Get()) m->power = Boost_Value;
  if (Car_Inputs_Custom* inputs = _Inputs.Get()) inputs->PlayGiveBoost();
  if (auto* effect = links::Find<links::BoostCameraEffect>(MainCamera.Get())) effect->StartBoost();
  Give_Boost = false;
}

// A null judgement means there is no interface to show it on, and nothing changes. A valid but
// empty one still clears the slot.
void GameManager::ShowJudgement(RaceInterface* ui, const sl::Ref<sl::GameObject>* judgement) {
  if (!judgement) return;
  const sl::Ref<sl::GameObject> none;
  // Without an interface the three shift entries point at an empty reference, so the loop needs no
  // special case.
  const std::array<const sl::Ref<sl::GameObject>*, 4> slot = {
      &perfectLaunchObj, ui ? &ui->Early_Obj : &none, ui ? &ui->Perfect_Obj : &none, ui ? &ui->Late_Obj : &none};
  // Objects are compared, not references, so the chosen judgement is not switched off by its own
  // entry. One already showing is left running.
  for (const sl::Ref<sl::GameObject>* other : slot)
    if (other->Get() != judgement->Get()) SetActive(*other, false);
  if (!IsActive(*judgement)) SetActive(*judgement, true);
}

void GameManager::ShowPrompts() {
  RaceInterface* ui = UC.Get();
  if (!ui) return;
  // With five gears, prompts come up in gears 1 to 4. Hiding below depends on the signal alone, so
  // a prompt already up when the last gear is reached goes when its signal drops.
  const bool gearsLeft = CurrentGear < TotalGears;

  // Before the start the launch gauge's green band raises the perfect prompt: it then calls for a
  // launch (in its own place), not for a shift.
  const bool launching = !Update_Meter && launchPromptObj;
  const sl::Ref<sl::GameObject>& perfectPrompt = launching ? launchPromptObj : ui->Shift_Perfect_Prompt;
  if (Perfect_Prompt && gearsLeft) {
    // The tutorial's gear hint appears at the first perfect prompt after the engine has been in
    // the band. Clearing isToturial makes it happen once.
    if (isToturial && ChangeGear) {
      SetActive(ui->Gear_Prompt, true);
      ChangeGear = false;
      isToturial = false;
    }
    // The needle colour and the prompt are set on the change from hidden to shown, not again on
    // each frame the signal holds.
    if (perfectPrompt && !IsActive(perfectPrompt)) {
      SetNeedle(ui->needle_green);
      SetActive(perfectPrompt, true);
      // The blinker lights the gear buttons, which come up at the start.
      if (Update_Meter) SetActive(shiftBlinker, true);
    }
  } else if (!Perfect_Prompt && IsActive(perfectPrompt)) {
    SetActive(perfectPrompt, false);
    SetActive(shiftBlinker, false);
  }

  if (Early_Prompt) {
    if (ui->Shift_Early_Prompt && !IsActive(ui->Shift_Early_Prompt) && gearsLeft) {
      SetNeedle(ui->needle_blue);
      SetActive(ui->Shift_Early_Prompt, true);
    }
  } else if (IsActive(ui->Shift_Early_Prompt)) {
    SetActive(ui->Shift_Early_Prompt, false);
  }

  if (Late_Prompt) {
    if (ui->Shift_Late_Prompt && !IsActive(ui->Shift_Late_Prompt) && gearsLeft) {
      SetNeedle(ui->needle_red);
      SetActive(ui->Shift_Late_Prompt, true);
    }
  } else if (IsActive(ui->Shift_Late_Prompt)) {
    SetActive(ui->Shift_Late_Prompt, false);
  }
}

void GameManager::SetNeedle(const std::string& sprite) {
  if (RaceInterface* ui = UC.Get())
    if (sl::Image* img = ui->needle.Get()) img->sprite = sprite;
}

// Minutes are dropped: at 83.456 s the seconds are 83 % 60 = 23, the hundredths 45.6 round to 46,
// and the text is "23 : 46".
std::string GameManager::ClockText(float t) {
  const int seconds = static_cast<int>(std::trunc(t)) % 60;
  float hundredths = std::fmod(t * 100.0f, 100.0f);
  // A value above 99 could round up to 100, which does not fit two digits, so it shows as 00.
  if (hundredths > 99) hundredths = 0;
  const auto centis = static_cast<int>(std::lround(hundredths));
  // Written every frame of the race: two fixed pairs of digits need no general formatting. A
  // negative clock keeps the general form.
  if (seconds < 0 || centis < 0 || centis > 99) return fmt::format("{:02} : {:02}", seconds, centis);
  std::string text = "00 : 00";
  // Positions 0, 1, 5 and 6 hold the digits; the separator between them stays as written. The test
  // above keeps both numbers within two digits.
  text[0] = static_cast<char>('0' + seconds / 10);
  text[1] = static_cast<char>('0' + seconds % 10);
  text[5] = static_cast<char>('0' + centis / 10);
  text[6] = static_cast<char>('0' + centis % 10);
  return text;
}

std::string GameManager::FormatTime(float t) {
  playerValues.race_Time = t;
  return ClockText(t);
}

// Wears off the opponent's drag by 0.05 each quarter second and starts itself again until none is
// left. From 0.25 it goes to 0.20, 0.15 and so on, reaching zero after about 1.25 s. The clamp
// keeps rounding from pushing the drag below zero.
sl::Sequence GameManager::Boost_Func() {
  co_await sl::Wait(0.25f);
  sl::Rigidbody* rb = _Rigidbody_Enemy.Get();
  if (rb && rb->drag > 0) {
    rb->drag = std::max(0.0f, rb->drag - 0.05f);
    StartSequence("Boost_Func", Boost_Func());
  } else {
    StopSequence("Boost_Func");
  }
}

// ---------------------------------------------------------------- each physics step

void GameManager::FixedUpdate() {
  // The button state is sent on each step, pressed or not, so a released pedal is passed on as
  // well. This part does not wait for Update_Meter.
  if (Start_Acc)
    if (Car_Inputs_Custom* inputs = _Inputs.Get()) {
      if (Accelerate_Pressed) {
        inputs->Acc_Down();
      } else {
        inputs->Acc_Up();
      }
    }
  if (!Update_Meter) return;

  const Car_Inputs_Custom* inputs = _Inputs.Get();
  const Motor* engine = inputs ? inputs->Engine.Get() : nullptr;
  if (!engine) return;
  const float dt = GetEngine().Time().deltaTime;
  // The tilt eases back to zero while z covers a tenth of the remaining angle per step. For a
  // targetPitch of 1.5 the goal is -120 degrees, so a needle at 0 moves to about -12 in the first
  // step.
  currentAngle = {mathf::LerpAngle(currentAngle.x, 0, dt), mathf::LerpAngle(currentAngle.y, 0, dt),
                  mathf::LerpAngle(currentAngle.z, TachometerAngle(engine->targetPitch), 0.1f)};
  if (RaceInterface* ui = UC.Get()) {
    if (sl::GameObject* rpm = ui->Rpm_Needle.Get()) rpmNeedleHeld_.Set(*rpm, currentAngle);
    // The band is marked where the needle stands at its bounds, so "shift in the green" is the
    // band the judgement uses.
    if (sl::GameObject* patch = ui->PerfectPatch.Get()) {
      // Uses the same pitch-to-angle rule as the needle. Bounds of 1.0 and 1.25, for example,
      // would mark the band from -80 to -100 degrees.
      const float start = TachometerAngle(inputs->Early_Shift_Value);
      patchHeld_.Set(*patch, {0, 0, start});
      if (auto* band = patch->GetComponent<ShiftBandMark>())
        band->Span(start, TachometerAngle(inputs->Late_Shift_Value));
    }
  }
}

// ---------------------------------------------------------------- gear relays

void GameManager::GearUp() {
  // Refusals come before the count changes, so CurrentGear rises only for a shift that reaches the
  // car.
  if (CurrentGear >= TotalGears) return;
  Car_Inputs_Custom* inputs = _Inputs.Get();
  if (!inputs) return;  // before the race start there is no car to shift, and nothing to count
  if (RaceInterface* ui = UC.Get()) SetNeedle(ui->needle_blue);
  CurrentGear += 1;
  inputs->GearUp();
  // An accepted shift puts game time back to normal speed, ending any slow motion that was in
  // force.
  GetEngine().SetTimeScale(1);
}

// CurrentGear counts accepted gear-ups, so shifting down leaves it unchanged and does not bring
// prompts back.
void GameManager::GearDown() {
  if (RaceInterface* ui = UC.Get()) SetNeedle(ui->needle_blue);
  if (Car_Inputs_Custom* inputs = _Inputs.Get()) inputs->GearDown();
}

// ---------------------------------------------------------------- win and loss

void GameManager::levelComplete() {
  // Recorded before the sequence starts, so leaving the race during its 12 s still gives HandOver
  // a win to pass on.
  pendingOutcome = Outcome::Win;
  StartSequence("LevelComplete_Co", LevelComplete_Co());
  // The prize is credited at once, not at the hand-over, so leaving early does not lose it. A
  // scene without coinsWinText, or an engine without a store, credits nothing.
  if (coinsWinText)
    if (sl::Store* store = GetEngine().GetStore()) SavedProgress(*store).AddCoins(coinsToWin);
}

void GameManager::levelFail() {
  pendingOutcome = Outcome::Loss;
  StartSequence("LevelFail_Co", LevelFail_Co());
}

void GameManager::HandOver() {
  // Reading and clearing in one step is what makes this run once: a later call finds None and
  // returns.
  const Outcome outcome = std::exchange(pendingOutcome, Outcome::None);
  RaceInterface* ui = UC.Get();
  if (!ui || outcome == Outcome::None) return;
  // Set before the interface is called, so code run by that call can already read the result.
  handedOver = outcome;
  if (outcome == Outcome::Win)
    ui->LevelComplete();
  else
    ui->LevelFail();
}

void GameManager::StartTutorialComplete() { StartSequence("waitForTutorialComplete", waitForTutorialComplete()); }

namespace {

// The picture and the panel are given to the banner before it is switched on, so it comes up with
// the right ones. Picture 0 serves the win and the tutorial, 1 the loss. Without a banner nothing
// is shown, and the calling sequence carries on with its waits.
void ShowBanner(const sl::Ref<sl::GameObject>& banner, int picture, const sl::Ref<sl::GameObject>& panel) {
  sl::GameObject* b = banner.Get();
  if (!b) return;
  if (auto* anim = links::Find<links::FinishBanner>(b)) {
    anim->changePic(picture);
    anim->SetPanelToReveal(panel.Get());
  }
  b->SetActive(true);
}

}  // namespace

sl::Sequence GameManager::LevelComplete_Co() {
  sl::debug::Log("ab cut scene chala do");
  // The camera is stored as a plain component, so the cast finds out whether it can follow a car.
  // An empty reference or another type gives null, and the win goes on without it.
  if (auto* cut = dynamic_cast<links::CutSceneCamera*>(_cutscene.Get())) cut->SetTransform(Current_Car.Get());
  SetActive(_FinalShashka, true);
  co_await sl::Wait(7);
  ShowBanner(levelFinishShashka, 0, UC ? UC->Level_Complete : sl::Ref<sl::GameObject>());
  co_await sl::Wait(5);
  HandOver();
}

sl::Sequence GameManager::LevelFail_Co() {
  co_await sl::Wait(2);
  ShowBanner(levelFinishShashka, 1, UC ? UC->Level_Fail : sl::Ref<sl::GameObject>());
  co_await sl::Wait(5);
  HandOver();
}

// No outcome is pending in this ending, so it switches its panel on itself instead of calling
// HandOver.
sl::Sequence GameManager::waitForTutorialComplete() {
  sl::debug::Log("just got here");
  co_await sl::Wait(2);
  ShowBanner(levelFinishShashka, 0, UC ? UC->Toturial_level : sl::Ref<sl::GameObject>());
  co_await sl::Wait(5);
  if (RaceInterface* ui = UC.Get()) SetActive(ui->Toturial_level, true);
}

// ---------------------------------------------------------------- focus helpers

void GameManager::AreaUnAvailable() {
  if (RaceInterface* ui = UC.Get()) ui->Restrict_();
}

// Moves the object under the focus panel, so it belongs to the panel while in focus. The old
// parent is not remembered; the caller has to supply it to the two-argument RemoveFocus.
void GameManager::ChangeFoucs(sl::GameObject* obj) {
  RaceInterface* ui = UC.Get();
  sl::GameObject* panel = ui ? ui->FocusPanel.Get() : nullptr;
  if (!panel) return;
  panel->SetActive(true);
  if (obj) obj->transform.SetParent(&panel->transform, true);
}

// Hides the panel and leaves the object's parent alone. An object that ChangeFoucs moved needs the
// other overload to get out from under it.
void GameManager::RemoveFocus(sl::GameObject* /*obj*/) {
  if (RaceInterface* ui = UC.Get()) SetActive(ui->FocusPanel, false);
}

// Moving the object out matters because a child of the switched-off panel would be hidden with it.
// A null parent puts the object at the top of the scene.
void GameManager::RemoveFocus(sl::GameObject* obj, sl::GameObject* parent) {
  if (RaceInterface* ui = UC.Get()) SetActive(ui->FocusPanel, false);
  if (obj) obj->transform.SetParent(parent ? &parent->transform : nullptr, true);
}

// Changes the text on screen; the stored Txt_Task keeps the level's own wording.
void GameManager::Change_Task(const std::string& text) {
  if (RaceInterface* ui = UC.Get())
    if (sl::Text* t = ui->Txt_Task.Get()) t->text = text;
}

}  // namespace game
