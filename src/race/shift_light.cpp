/*
 * Turns the engine's pitch into a stage and a fill, then into lamp colours, once per frame. Read
 * and LampsLit are pure calculations; Update feeds them the live values and Show writes the result
 * to the lamps.
 */
#include "race/shift_light.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/graphic.h"
#include "race/car_inputs_custom.h"
#include "race/game_manager.h"
#include "vehicle/motor.h"

namespace game {

ShiftLight::Reading ShiftLight::Read(float pitch, float early, float late, float approach) {
  if (pitch > late) return {Stage::Past, 1};
  if (pitch >= early) return {Stage::InBand, 1};
  const float from = early - approach;
  // Rejecting a zero or negative `approach` here also keeps the division below valid. With `early`
  // 0.8 and `approach` 0.2, a pitch of 0.7 gives a fill of 0.5.
  if (approach <= 0 || pitch <= from) return {Stage::Below, 0};
  return {Stage::Approaching, std::clamp((pitch - from) / approach, 0.0f, 1.0f)};
}

int ShiftLight::LampsLit(float fill, int lampCount) {
  if (fill <= 0 || lampCount <= 0) return 0;
  // The small subtraction stops a rounding error from lighting an extra lamp: a fill of 0.6 on
  // five lamps stays at 3 even if the product lands just above it.
  return std::clamp(static_cast<int>(std::ceil(fill * static_cast<float>(lampCount) - 1e-4f)), 1, lampCount);
}

void ShiftLight::Show(int count, sl::Color color) {
  lit = count;
  for (std::size_t i = 0; i < lamps.size(); ++i)
    if (sl::Image* lamp = lamps[i].Get()) lamp->color = static_cast<int>(i) < count ? color : offColor;
}

void ShiftLight::Update() {
  const GameManager* gm = GameManager::GM.Get();
  const Car_Inputs_Custom* inputs = gm ? gm->_Inputs.Get() : nullptr;
  const Motor* engine = inputs ? inputs->Engine.Get() : nullptr;
  // With no engine to read or the meter stopped, the row goes dark and the last reading is
  // cleared.
  if (!engine || !GameManager::Update_Meter) {
    reading = {};
    flashOn = true;
    Show(0, offColor);
    return;
  }
  reading = Read(engine->targetPitch, inputs->Early_Shift_Value, inputs->Late_Shift_Value, approach);
  const int count = static_cast<int>(lamps.size());
  switch (reading.stage) {
    case Stage::Below:
    case Stage::Approaching:
      flashOn = true;
      Show(LampsLit(reading.fill, count), approachColor);
      break;
    case Stage::InBand: {
      // Scaled time: a paused race holds the flash where it is.
      const double phase = std::fmod(GetEngine().Time().time * static_cast<double>(flashHz), 1.0);
      flashOn = phase < 0.5;
      Show(flashOn ? count : 0, bandColor);
      break;
    }
    case Stage::Past:
      flashOn = true;
      Show(count, pastColor);
      break;
  }
}

}  // namespace game
