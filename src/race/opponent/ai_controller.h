#pragma once
// AI_Controller: the opponent's race recorder.
//
// Each frame while recording (raceCompleted false) it measures the opponent car's speed in
// speed read-out units (m/s × 2.23694 × 1.5), keeps the highest, adds the frame time to the race
// time, and writes both into `aiValues`, the record the results screen shows. The race start
// clears `raceCompleted`; the finish line sets it again, and the jet set piece disables the whole
// component, which freezes the record just the same.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "race/opponent/racer_values.h"

namespace game {

class VehicleParent;

class AI_Controller : public sl::Component {
 public:
  // ---- wired by the gameplay scene
  sl::Ref<VehicleParent> VP;        ///< the opponent car root; found at start when not set
  racerValues* aiValues = nullptr;  ///< the race session's opponent record; a record of its own when not set
  bool raceCompleted = true;        ///< recording is off

  // ---- computed
  float topSpeed = 0;      ///< speed read-out units
  float currentSpeed = 0;  ///< speed read-out units
  float startTime = 0;     ///< s of racing so far

  /// Speed read-out units per m/s.
  static constexpr float kReadoutPerMetrePerSecond = 2.23694f * 1.5f;

  void Start() override;
  void Update() override;

 private:
  racerValues ownValues_;
};

}  // namespace game
