/*
 * Judges the player's gear-ups and turns the verdict into drag or a boost. While the race runs,
 * Update stores the engine's pitch and publishes the prompts; GearUp then has CheckShift judge
 * that stored pitch. A bad shift adds drag that the Drag_Decrease chain wears down, and a perfect
 * one clears it and ends the chain. Results leave through static flags on GameManager; the shift
 * flags, ChangeGear and Give_Boost are set here but never cleared here.
 */
#include "race/car_inputs_custom.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "race/game_manager.h"
#include "race/race_interface.h"
#include "race/race_sounds.h"
#include "vehicle/gas_motor.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/vehicle_parent.h"

namespace game {

namespace {

bool IsActive(const sl::Ref<sl::GameObject>& object) {
  const sl::GameObject* o = object.Get();
  return o && o->ActiveSelf();
}

}  // namespace

void Car_Inputs_Custom::Start() {
  if (!Engine) Engine = gameObject.GetComponentInChildren<GasMotor>(true);
  if (!_rigidbody) _rigidbody = gameObject.GetComponent<sl::Rigidbody>();
  if (!_GT) _GT = gameObject.GetComponentInChildren<GearboxTransmission>(true);
  if (!VP) VP = gameObject.GetComponent<VehicleParent>();
}

void Car_Inputs_Custom::Update() {
  // The signals are the race's: before the start the launch gauge owns Perfect_Prompt, and two
  // writers in one frame would leave it to whichever runs last.
  const Motor* engine = Engine.Get();
  // Returning here also freezes Curren_Shift_Value, so a gear-up is then judged by the last pitch
  // seen, or 0 if there was none.
  if (!engine || !GameManager::Update_Meter) return;
  const float p = engine->targetPitch;
  const float e = Early_Shift_Value;
  const float l = Late_Shift_Value;
  Curren_Shift_Value = p;
  // With the default band, 0.68 prompts early, 0.8 perfect and 0.9 late, while 0.6 prompts
  // nothing. The bounds are strict here, unlike in CheckShift: exactly 0.7 shows no prompt yet
  // counts as a perfect shift.
  GameManager::Perfect_Prompt = e < p && p < l;
  // Latches: it stays true after the pitch leaves the band.
  if (GameManager::Perfect_Prompt) GameManager::ChangeGear = true;
  GameManager::Early_Prompt = e - 0.05f < p && p < e;
  GameManager::Late_Prompt = p > l;

  bool feedbackShowing = false;
  if (const RaceInterface* ui = GameManager::UC.Get())
    feedbackShowing = IsActive(ui->Perfect_Obj) || IsActive(ui->Early_Obj);
  GameManager::Get_Ready = 0.5f < p && p < 0.56f && !feedbackShowing;
}

// ---------------------------------------------------------------- inputs

void Car_Inputs_Custom::Acc_Down() {
  if (VehicleParent* vp = VP.Get()) vp->SetAccel(1);
}

void Car_Inputs_Custom::Acc_Up() {
  if (VehicleParent* vp = VP.Get()) vp->SetAccel(0);
}

void Car_Inputs_Custom::SetBoost(bool on) {
  if (VehicleParent* vp = VP.Get()) vp->SetBoost(on);
}

// ---------------------------------------------------------------- shifting

void Car_Inputs_Custom::GearUp() {
  if (GearboxTransmission* gt = _GT.Get()) gt->Shift(1);
  // The verdict uses the pitch from before the shift, because Curren_Shift_Value changes only in
  // Update.
  CheckShift();
}

void Car_Inputs_Custom::GearDown() {
  if (GearboxTransmission* gt = _GT.Get()) gt->Shift(-1);
}

void Car_Inputs_Custom::CheckShift() {
  sl::debug::Log("Shift Check");
  const float p = Curren_Shift_Value;
  if (p < Early_Shift_Value) {
    EarlyShift();
  } else if (p > Late_Shift_Value) {
    LateShift();
  } else {
    PerfectShift();
  }
}

void Car_Inputs_Custom::EarlyShift() {
  GameManager::Early_Shift = true;
  Penalise(0.5f);
}

void Car_Inputs_Custom::LateShift() {
  GameManager::Late_Shift = true;
  Penalise(0.2f);
}

void Car_Inputs_Custom::Penalise(float drag) {
  // Penalties add up: an early shift followed at once by a late one gives 0.7 on top of any drag
  // already there.
  if (sl::Rigidbody* rb = _rigidbody.Get()) rb->drag += drag;
  // A running chain carries on and takes the added drag down with the rest.
  if (!isDragging) {
    // Set before the sequence starts, so a second penalty cannot launch a parallel chain that
    // would drain the drag twice as fast.
    isDragging = true;
    StartSequence("Drag_Decrease", Drag_Decrease());
  }
}

void Car_Inputs_Custom::PerfectShift() {
  GameManager::Perfect_Shift = true;
  if (const GameManager* gm = GameManager::GM.Get())
    if (RaceSounds* sounds = gm->raceSounds.Get()) sounds->PerfectShift();
  if (sl::Rigidbody* rb = _rigidbody.Get()) rb->drag = 0;
  GameManager::Give_Boost = true;
  StopSequence("Drag_Decrease");
  // The stopped chain never reaches its own reset; left true, this flag would keep Penalise from
  // starting another chain.
  isDragging = false;
  PlayTireScreech();
}

sl::Sequence Car_Inputs_Custom::Drag_Decrease() {
  isDragging = true;
  co_await sl::Wait(0.25f);
  // Looked up again after the wait, since the body may have gone in the meantime.
  sl::Rigidbody* rb = _rigidbody.Get();
  if (rb && rb->drag > 0) {
    rb->drag = std::max(0.0f, rb->drag - 0.1f);
    // Each link starts the next under the same name, so StopSequence can end the chain at any
    // wait. A drag of 0.5 takes about five links to reach zero, then one more to notice it and
    // clear isDragging.
    StartSequence("Drag_Decrease", Drag_Decrease());
  } else {
    isDragging = false;
    StopSequence("Drag_Decrease");
  }
}

// ---------------------------------------------------------------- boost and tyre marks

void Car_Inputs_Custom::PlayGiveBoost() { StartSequence("Give_Boost", Give_Boost()); }

void Car_Inputs_Custom::PlayTireScreech() { StartSequence("_tireScreech", _tireScreech()); }

sl::Sequence Car_Inputs_Custom::Give_Boost() {
  SetBoost(true);
  co_await sl::Wait(1);
  if (Motor* engine = Engine.Get())
    if (const GameManager* gm = GameManager::GM.Get()) engine->power = gm->initialEnginePower;
  SetBoost(false);
  // Stops by name, so boosts started at 0 s and 0.6 s both end at 1 s.
  StopSequence("Give_Boost");
}

sl::Sequence Car_Inputs_Custom::_tireScreech() {
  if (tireMarks) {
    sl::GameObject* mark = GetEngine().Instantiate(tireMarks);
    if (mark) {
      // Parenting to the car makes the local pose below relative to it; detaching afterwards
      // leaves the mark behind as the car drives on.
      mark->transform.SetParent(&transform, false);
      mark->transform.SetLocalPosition({0, 0.4f, 0});
      mark->transform.SetLocalRotation(sl::Quaternion::Identity());
      mark->transform.SetParent(nullptr, true);
    }
  }
  co_await sl::Wait(0.5f);
}

}  // namespace game
