/*
 * Start falls back to the parent's vehicle and to the component's own record, so Update can
 * publish a running peak speed and race time each frame; without a car the speed reads 0 while
 * time still counts.
 */
#include "race/opponent/ai_controller.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "vehicle/vehicle_parent.h"

namespace game {

void AI_Controller::Start() {
  if (!VP) VP = gameObject.GetComponentInParent<VehicleParent>();
  if (!aiValues) aiValues = &ownValues_;
}

void AI_Controller::Update() {
  if (raceCompleted) return;
  const VehicleParent* car = VP.Get();
  currentSpeed = car ? car->velMag * kReadoutPerMetrePerSecond : 0;
  topSpeed = std::max(topSpeed, currentSpeed);
  startTime += GetEngine().Time().deltaTime;
  if (aiValues) {
    aiValues->top_Speed = topSpeed;
    aiValues->race_Time = startTime;
  }
}

}  // namespace game
