#pragma once
// Car_Inputs_Custom: the player's car controls (one on the player's car root).
//
// The bridge between the race session and the car: applies the accelerator, shifts the gearbox
// and judges every gear-up from the engine's `targetPitch` at the moment of the press (early
// below `Early_Shift_Value`, late above `Late_Shift_Value`, perfect in between, bounds included).
// A bad shift adds linear drag to the car's body (early +0.5, late +0.2, 1/s) that a chain of
// `Drag_Decrease` links takes down by 0.1 every 0.25 s; a perfect shift clears the drag and asks
// the race session for a boost. Every frame it publishes where the engine stands relative to the
// perfect band (`Early_Prompt`, `Perfect_Prompt`, `Late_Prompt`, `Get_Ready` on GameManager)
// while the race runs (GameManager::Update_Meter).
//
// Sequences by name: "Drag_Decrease" (at most one chain), "Give_Boost" (1 s, overlapping boosts
// all end with the first), "_tireScreech" (lays one tyre mark).

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class Rigidbody;
}

namespace game {

class GearboxTransmission;
class Motor;
class VehicleParent;

class Car_Inputs_Custom : public sl::Component {
 public:
  // ---- authored per car
  float Early_Shift_Value = 0.7f;  ///< lower bound of the perfect band (targetPitch)
  float Late_Shift_Value = 0.85f;  ///< upper bound of the perfect band
  sl::Factory tireMarks;           ///< tyre-mark template; none: no marks

  // ---- found at start (when not already set) / computed
  sl::Ref<VehicleParent> VP;          ///< on the same object
  sl::Ref<GearboxTransmission> _GT;   ///< in the car's hierarchy
  sl::Ref<Motor> Engine;              ///< the GasMotor in the car's hierarchy
  sl::Ref<sl::Rigidbody> _rigidbody;  ///< the car's body; its drag is the shift penalty
  float Curren_Shift_Value = 0;       ///< targetPitch of the latest frame
  bool isDragging = false;            ///< a Drag_Decrease chain runs

  void Acc_Down();
  void Acc_Up();
  void SetBoost(bool on);
  /// Shifts up and judges the shift.
  void GearUp();
  /// Shifts down; no judgement, no penalty.
  void GearDown();
  void CheckShift();
  void EarlyShift();
  void LateShift();
  void PerfectShift();

  /// Starts one "Give_Boost" sequence (the race session's boost step).
  void PlayGiveBoost();
  /// Starts one "_tireScreech" sequence (a tyre mark at the car).
  void PlayTireScreech();

  void Start() override;
  void Update() override;

 private:
  void Penalise(float drag);
  sl::Sequence Drag_Decrease();
  sl::Sequence Give_Boost();
  sl::Sequence _tireScreech();
};

}  // namespace game
