#pragma once
// The player car's spawner and driving read-out (VehicleMenu), with its two companions.
//
// VehicleMenu holds the car templates in garage order. SpawnVehicle(i) builds car i at the
// spawner's own position and rotation, points the chase camera at it and wires it into the race
// session (Current_Car, tireSmoke). Each frame it copies its option toggles, then, once a car
// exists, shows its speed (speed read-out units: m/s × 2.23694 × 1.5, no decimals), gear, engine
// speed and boost, and records the run's top speed into the race session's player record.
//
// Selected_Car spawns the chosen car (GameManager::Car_Index) when its object is enabled;
// Activate_Car shows the chosen car's picture.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/math/vector.h"

namespace sl {
class GameObject;
class Slider;
class Text;
class Toggle;
}  // namespace sl

namespace game {

class GearboxTransmission;
class Motor;
class Transmission;
class VehicleParent;

class VehicleMenu : public sl::Component {
 public:
  // ---- authored per scene
  sl::Ref<sl::Component> cam;                                 ///< the chase camera (links::ChaseCamera)
  sl::Vector3 spawnRot;                                       ///< Euler degrees the pursuer cars face
  std::vector<sl::Factory> vehicles;                          ///< one template per car index, garage order
  sl::Factory chaseVehicle, chaseVehicleDamage;               ///< pursuer templates
  float chaseCarSpawnTime = 0;                                ///< cool-down of the pursuer spawns, s
  bool autoShift = false, assist = false, stuntMode = false;  ///< copied from the toggles every frame
  sl::Ref<sl::Toggle> autoShiftToggle, assistToggle, stuntToggle, camToggle;
  sl::Ref<sl::Text> speedText, gearText, stuntText, scoreText;
  sl::Ref<sl::Slider> rpmMeter, boostMeter;

  // ---- computed
  sl::Ref<sl::GameObject> newVehicle;  ///< the spawned car
  sl::Ref<VehicleParent> vp;
  sl::Ref<Motor> engine;
  sl::Ref<Transmission> trans;
  sl::Ref<GearboxTransmission> gearbox;
  float topSpeed = 0, currentSpeed = 0;  ///< speed read-out units

  /// Builds car `vehicle` (template index) at the spawner. An index without a template is
  /// logged and spawns nothing.
  void SpawnVehicle(int vehicle);
  /// At most once a second: a pursuer at the spawner, facing `spawnRot`, following the player.
  void SpawnChaseVehicle();
  void SpawnChaseVehicleDamage();

  /// The gear read-out for a stepped gearbox's gear index: "R", "N", then 1, 2, ...
  static std::string GearText(int gearIndex);
  /// The speed read-out: the speed rounded to a whole number, as printf's "%.0f" writes it.
  static std::string SpeedText(float speed);

  void Update() override;

 private:
  void SpawnPursuer(const sl::Factory& factory);
};

/// Spawns the chosen car on the VehicleMenu of the same object when enabled.
class Selected_Car : public sl::Component {
 public:
  void OnEnable() override;
};

/// Shows the chosen car's picture on the Image of the same object when enabled.
class Activate_Car : public sl::Component {
 public:
  std::vector<std::string> Car_Sprites;  ///< by car index

  void OnEnable() override;
};

}  // namespace game
