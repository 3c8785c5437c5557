/*
 * Lays out a rev dial's numbers, ticks and redline with the same angle function the needle uses,
 * so marks and needle agree. Refresh runs every frame, finds the player's car, keeps its engine
 * and controls, and calls Lay only when something differs. maxRPM and redFrom hold the last layout
 * and so serve as the change test.
 */
#include "race/dial_face.h"

#include <cmath>
#include <string>

#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_rect.h"
#include "race/car_inputs_custom.h"
#include "race/game_manager.h"
#include "race/gauges.h"
#include "race/vehicle_menu.h"
#include "vehicle/gas_motor.h"

namespace game {

// On a limit of 8, 4 thousand rpm maps to TachometerAngle(0.5); a limit of zero or less gives 0
// instead of dividing by it.
float DialFace::Angle(float rpmThousands, float maxRPM) {
  return maxRPM > 0 ? GameManager::TachometerAngle(rpmThousands / maxRPM) : 0;
}

namespace {

void Show(sl::GameObject* o, bool on) {
  if (o && o->ActiveSelf() != on) o->SetActive(on);
}

}  // namespace

void DialFace::Lay(float limit, float redStart) {
  maxRPM = limit;
  redFrom = redStart;
  // A mark is shown when the needle can point at it (a hair of slack for the last one).
  const auto reachable = [&](float rpm) {
    // Clockwise angles are negative, hence the minus sign. On a limit of 7.5, mark 7 can show but
    // 8 cannot.
    return limit > 0 && rpm <= limit + 1e-3f && -Angle(rpm, limit) <= reachDegrees + 1e-3f;
  };
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    sl::Text* t = numbers[i].Get();
    if (!t) continue;
    const auto rpm = static_cast<float>(i);
    const bool on = reachable(rpm);
    Show(&t->gameObject, on);
    if (!on) continue;
    t->text = std::to_string(i);
    const float a = Angle(rpm, limit) * sl::mathf::kDeg2Rad;
    // Zero degrees is the top of the dial: at -90 degrees and radius 62 the number lands at (62,
    // 0), on the right. Only its position changes, so the digits stay upright.
    if (auto* r = t->gameObject.GetComponent<sl::UIRect>())
      r->SetAnchoredPosition({-numberRadius * std::sin(a), numberRadius * std::cos(a)});
  }
  const auto layTicks = [&](std::vector<sl::Ref<sl::GameObject>>& ticks, float offset) {
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      sl::GameObject* o = ticks[i].Get();
      if (!o) continue;
      const float rpm = static_cast<float>(i) + offset;
      const bool on = reachable(rpm);
      Show(o, on);
      if (on) o->transform.SetLocalEulerAngles({0, 0, Angle(rpm, limit)});
    }
  };
  layTicks(majorTicks, 0);
  // Minor tick 3 stands at 3.5 thousand rpm.
  layTicks(minorTicks, 0.5f);
  if (ShiftBandMark* red = redline.Get()) {
    Show(&red->gameObject, limit > 0);
    // Both ends are already fractions of the rev limit, so they skip Angle's division.
    red->Place(GameManager::TachometerAngle(redStart), GameManager::TachometerAngle(1));
  }
}

void DialFace::Refresh() {
  const GameManager* gm = GameManager::GM.Get();
  if (!gm) return;
  sl::GameObject* player = gm->Current_Car.Get();
  if (!player)
    if (const VehicleMenu* vm = gm->VM.Get()) player = vm->newVehicle.Get();
  if (!player) return;
  if (car.Get() != player) {
    car = player;
    motor = player->GetComponentInChildren<GasMotor>(true);
    inputs = player->GetComponent<Car_Inputs_Custom>();
    // No accepted rev limit equals -1, so a new car gets a layout even when its limit matches the
    // old one's, and the mark lasts until its engine is ready.
    maxRPM = -1;  // not laid out for this car yet
  }
  const GasMotor* engine = motor.Get();
  if (!engine || engine->maxRPM <= 0) return;  // the engine reads its rev limit at its start
  const Car_Inputs_Custom* controls = inputs.Get();
  const float redStart = controls ? controls->Late_Shift_Value : 1;
  // Exact float comparison works because Lay stores these same values unchanged.
  if (maxRPM == engine->maxRPM && redFrom == redStart) return;
  Lay(engine->maxRPM, redStart);
}

}  // namespace game
