#pragma once
// The template that builds a player or rival car from its data (game_data/car_types.h, read from
// assets/cars.json by LoadCars in game_data/car_data.h).
//
//   std::vector<CarSpec> cars = LoadCars(assets / "cars.json");   // garage order, car 0 first
//   sl::GameObject* car = engine.Instantiate(CarTemplate(cars[3], "Player"), start, facing);
//
// A built car is a fresh object tree (see BuildCar); every car, the player's and the rivals',
// uses the same vehicle components. Units: metres, kilograms, seconds, degrees; the car's frame
// is x right, y up, z forward with the origin on the ground under the middle of the wheelbase.

#include <string>

#include "game_data/car_data.h"
#include "game_data/car_types.h"
#include "platform/core/engine.h"

namespace game {

/// Builds a fresh car tree at the origin, facing +z. Call inside a build scope (Instantiate) so
/// every component awakes after its authored fields are set. The root and the body colliders are
/// tagged `tag` ("Player" for the player's car, "AI" for an opponent):
///
///   root <name>              Rigidbody, VehicleParent, VehicleAssist
///     Body, Underside        BoxColliders (the underside one tagged "Underside")
///     Body Look              the drawn body from the car's shape (BuildCarBody, car_body.h)
///     Engine                 DriveForce, GasMotor, AudioSource (engine tone, from the car's sound)
///       Load Sound           AudioSource (the tone's load layer)
///       Boost Sound          AudioSource (loop)
///       Flame L, Flame R     ParticleSystem (boost and gear-change flames)
///     Transmission           DriveForce, GearboxTransmission
///     Suspension FL/FR/RL/RR Suspension, DriveForce
///       Wheel                Wheel, DriveForce, AudioSource (landing sounds)
///         Rim → Tire, Spokes (presentation: BuildWheelLook, car_body.h)
///     Steering Wheel         SteeringControl
///     Crash Sound, Sparks    AudioSource, ParticleSystem (sparks leave the tree at start)
///
/// Each wheel steps before its suspension (see BuildCar in the .cpp): keep that order when adding
/// parts, or the tyre forces land a step ahead of the wheels and fast cars weave.
/// Tuned on a road with the default collider material (grip = dynamic friction 0.6 × 2).
sl::GameObject* BuildCar(sl::Engine& engine, const CarSpec& spec, const std::string& tag = "Player");

/// The car's looks without physics or sound: the body look and the four wheel looks (rim, tyre,
/// spokes) that BuildCar gives the race's car, with the tyres standing on the ground as at rest.
/// For showing a car (the garage, the level map's rival). The root, named after the car, is made under `parent`
/// (nullptr: a scene root) in the car's frame:
///
///   root <name>
///     Body Look                                   (the race car's "Body Look")
///     Wheel FL/FR/RL/RR → Wheel → Rim → Tire      (the race car's wheel looks)
sl::GameObject* BuildCarModel(sl::Engine& engine, const CarSpec& spec, sl::GameObject* parent = nullptr);

/// BuildCar as a template for Engine::Instantiate.
sl::Factory CarTemplate(CarSpec spec, std::string tag = "Player");

}  // namespace game
