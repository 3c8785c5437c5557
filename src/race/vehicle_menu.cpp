/*
 * Turns a car template into the player's car and keeps the driving read-outs in step with it.
 * SpawnVehicle() finds the parts of the new car once and stores them in vp, gearbox and engine,
 * which Update() then reads each frame. Until vp is set, Update() stops after the toggles and the
 * cool-down. The toggles reach autoShift and assist through Update(), but the car takes those two
 * over only while it is being spawned, so a later change waits for the next spawn.
 */
#include "race/vehicle_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "race/game_manager.h"
#include "race/race_links.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/motor.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/vehicle_parent.h"

namespace game {

namespace {
// Miles per hour times 1.5, so 20 m/s reads 67. The race tool holds the same product to turn
// recorded top speeds back into km/h; change both together.
constexpr float kReadoutPerMetrePerSecond = 2.23694f * 1.5f;
}

void VehicleMenu::SpawnVehicle(int vehicle) {
  if (vehicle < 0 || vehicle >= static_cast<int>(vehicles.size()) || !vehicles[static_cast<std::size_t>(vehicle)]) {
    sl::debug::Log(fmt::format("VehicleMenu: no car template for index {}; nothing spawned", vehicle));
    return;
  }
  sl::GameObject* car =
      GetEngine().Instantiate(vehicles[static_cast<std::size_t>(vehicle)], transform.Position(), transform.Rotation());
  // When nothing was built, newVehicle, vp and the other references keep what they held before.
  if (!car) return;
  newVehicle = car;

  // A scene without a race session still gets its car and camera; just the session's links are
  // skipped.
  GameManager* gm = GameManager::GM.Get();
  if (gm) gm->Current_Car = car;
  if (auto* chase = dynamic_cast<links::ChaseCamera*>(cam.Get())) {
    chase->SetTarget(&car->transform);
    chase->Initialize();
  }
  if (gm) {
    if (sl::Transform* smoke = car->transform.Find("TireSmoke")) gm->tireSmoke = &smoke->gameObject;
    gm->giveReflection(car);
  }

  vp = car->GetComponent<VehicleParent>();
  trans = car->GetComponentInChildren<Transmission>(true);
  if (Transmission* t = trans.Get()) {
    t->automatic = autoShift;
    if (VehicleParent* root = vp.Get()) root->brakeIsReverse = autoShift;
    // Null for a transmission that is not a stepped gearbox; Update() then leaves the gear text
    // alone.
    gearbox = dynamic_cast<GearboxTransmission*>(t);
  }
  if (auto* va = car->GetComponent<VehicleAssist>()) va->SetEnabled(assist);
  engine = car->GetComponentInChildren<Motor>(true);
  if (sl::Text* t = stuntText.Get()) t->gameObject.SetActive(stuntMode);
  if (sl::Text* t = scoreText.Get()) t->gameObject.SetActive(stuntMode);
}

void VehicleMenu::SpawnChaseVehicle() { SpawnPursuer(chaseVehicle); }
void VehicleMenu::SpawnChaseVehicleDamage() { SpawnPursuer(chaseVehicleDamage); }

void VehicleMenu::SpawnPursuer(const sl::Factory& factory) {
  // One cool-down serves both pursuer kinds. A missing template returns before the cool-down is
  // started.
  if (chaseCarSpawnTime > 0 || !factory) return;
  sl::GameObject* pursuer = GetEngine().Instantiate(factory, transform.Position(), sl::Quaternion::Euler(spawnRot));
  if (pursuer)
    if (auto* follower = pursuer->GetComponentInChildren<links::PursuerFollower>(true))
      follower->SetFollowTarget(newVehicle.Get());
  chaseCarSpawnTime = 1;
}

// Index 3 gives "2", as reverse and neutral take the first two places.
std::string VehicleMenu::GearText(int gearIndex) {
  if (gearIndex == 0) return "R";
  if (gearIndex == 1) return "N";
  return std::to_string(gearIndex - 1);
}

std::string VehicleMenu::SpeedText(float speed) {
  // Written every frame: a whole number needs no general formatting. An exact half is left to it
  // (its tie rule), as is anything out of the plain range.
  const double v = speed;
  // The test is written as a negation so that NaN fails it too and goes to fmt. A speed of 66.5
  // must give "66" (ties go to even), where lround would give 67.
  if (!(v >= 0 && v < 1e9) || v - std::floor(v) == 0.5) return fmt::format("{:.0f}", speed);
  return std::to_string(static_cast<long long>(std::lround(v)));
}

void VehicleMenu::Update() {
  if (const sl::Toggle* t = autoShiftToggle.Get()) autoShift = t->IsOn();
  if (const sl::Toggle* t = assistToggle.Get()) assist = t->IsOn();
  if (const sl::Toggle* t = stuntToggle.Get()) stuntMode = t->IsOn();
  if (const sl::Toggle* t = camToggle.Get())
    if (auto* chase = dynamic_cast<links::ChaseCamera*>(cam.Get())) chase->SetStayFlat(t->IsOn());
  chaseCarSpawnTime = std::max(0.0f, chaseCarSpawnTime - GetEngine().Time().deltaTime);

  const VehicleParent* car = vp.Get();
  if (!car) return;
  currentSpeed = car->velMag * kReadoutPerMetrePerSecond;
  if (sl::Text* t = speedText.Get()) t->text = SpeedText(currentSpeed);
  topSpeed = std::max(topSpeed, currentSpeed);
  if (GameManager* gm = GameManager::GM.Get()) gm->playerValues.top_Speed = topSpeed;

  if (const GearboxTransmission* g = gearbox.Get())
    if (sl::Text* t = gearText.Get()) t->text = GearText(g->currentGear);

  if (const Motor* m = engine.Get()) {
    // A car whose sound has no pitch range has nothing to show on the rev meter.
    if (sl::Slider* s = rpmMeter.Get(); s && m->maxPitch != m->minPitch)
      s->SetValue(m->targetPitch / (m->maxPitch - m->minPitch));
    // The test on maxBoost keeps a motor without boost from dividing by zero.
    if (sl::Slider* s = boostMeter.Get(); s && m->maxBoost > 0) s->SetValue(m->boost / m->maxBoost);
  }
}

void Selected_Car::OnEnable() {
  if (auto* menu = gameObject.GetComponent<VehicleMenu>()) menu->SpawnVehicle(GameManager::Car_Index);
}

void Activate_Car::OnEnable() {
  const int i = GameManager::Car_Index;
  // Out of range, the image keeps the picture it has.
  if (i < 0 || i >= static_cast<int>(Car_Sprites.size())) return;
  if (auto* image = gameObject.GetComponent<sl::Image>()) image->sprite = Car_Sprites[static_cast<std::size_t>(i)];
}

}  // namespace game
