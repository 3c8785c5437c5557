#pragma once
// The ten player cars: their data (assets/cars.json) and the template that builds a car.
//
//   std::vector<CarSpec> cars = LoadCars(assets / "cars.json");   // garage order, car 0 first
//   sl::GameObject* car = engine.Instantiate(CarTemplate(cars[3], "Player"), start, facing);
//
// A built car is a fresh object tree (see BuildCar); every car, the player's and the rivals',
// uses the same vehicle components. Units: metres, kilograms, seconds, degrees; the car's frame
// is x right, y up, z forward with the origin on the ground under the middle of the wheelbase.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/math/curve.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"
#include "vehicle/wheel.h"

namespace game {

/// One axle's suspension and tyres (both sides alike).
struct AxleSpec {
  float z = 0;               ///< position along the car, m (front positive)
  float halfTrack = 0.78f;   ///< centre of the car to the middle of the tyre, m
  float mountHeight = 0.5f;  ///< suspension top above the ground, m
  float tireRadius = 0.33f, rimRadius = 0.22f, tireWidth = 0.25f, rimWidth = 0.22f;
  float suspensionDistance = 0.25f;
  float springForce = 20;  ///< m/s² at full compression
  float springDampening = 0.35f;
  float forwardFriction = 4, sidewaysFriction = 6;
  float forwardCurveStretch = 1, sidewaysCurveStretch = 1;
  float brakeForce = 0.4f;
  float steerDegrees = 0;  ///< full-lock angle; 0 = not steered
  bool driven = false;
};

struct CarSpec {
  std::string name;
  int price = 0;  ///< garage price in coins; car 0 is free
  /// The garage's 0–1 bars; they follow the measured quarter mile and trap speed.
  float acceleration = 0, topSpeed = 0, handling = 0;
  /// The perfect band of targetPitch read by the player controls.
  float Early_Shift_Value = 0.7f, Late_Shift_Value = 0.85f;

  // Body.
  sl::Vector3 bodySize{1.8f, 1.1f, 4.3f};  ///< full extents of the body box, m
  float bodyClearance = 0.25f;             ///< ground to the underside of the body, m
  sl::Color paint{0.8f, 0.12f, 0.1f, 1};    ///< the body's colour (display values 0..1)
  float mass = 1200;                       ///< kg
  sl::Vector3 centerOfMass{0, 0.45f, 0};   ///< car frame, m
  float angularDrag = 0.05f;

  // Engine.
  sl::Curve torqueCurve;  ///< torque fraction by rpm / 1000; last key = rev limit
  float inertia = 0.1f;
  float power = 0.1f;  ///< kept below the race boosts (0.15–0.30) and the perfect launch (1) that replace it
  float minPitch = 0.6f, maxPitch = 2.2f;

  // Gearbox: reverse, neutral, forward gears.
  std::vector<float> gearRatios;
  int startGear = 2;
  float shiftDelay = 10;  ///< physics steps

  // Wheels.
  AxleSpec front, rear;
  SlipDependenceMode slipDependence = SlipDependenceMode::independent;

  // Steering and assist.
  float steerRate = 0.1f;
  float downforce = 1;
  float driftSpinAssist = 0;
};

/// A malformed car file: the message names the file and the problem.
class CarDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Reads the car list (car_data.cpp). Throws CarDataError naming `path`, the car, the field and
/// what is wrong. Every number is checked against the range the game can use (kCarNumbers in
/// car_data.cpp); the file must be a regular file of at most sl::data::kAssetFileLimit bytes.
std::vector<CarSpec> LoadCars(const std::filesystem::path& path);
/// The same for text already read; `file` names it in the messages.
std::vector<CarSpec> ParseCars(std::string_view text, const std::string& file);

/// Builds a fresh car tree at the origin, facing +z. Call inside a build scope (Instantiate) so
/// every component awakes after its authored fields are set. The root and the body colliders are
/// tagged `tag` ("Player" for the player's car, "AI" for an opponent):
///
///   root <name>              Rigidbody, VehicleParent, VehicleAssist
///     Body, Underside        BoxColliders (the underside one tagged "Underside")
///     Engine                 DriveForce, GasMotor, AudioSource (engine sound)
///       Boost Sound          AudioSource (loop)
///       Flame L, Flame R     ParticleSystem (boost and gear-change flames)
///     Transmission           DriveForce, GearboxTransmission
///     Suspension FL/FR/RL/RR Suspension, DriveForce
///       Wheel                Wheel, DriveForce, AudioSource (landing sounds)
///         Rim / Tire         (presentation)
///     Steering Wheel         SteeringControl
///     Crash Sound, Sparks    AudioSource, ParticleSystem (sparks leave the tree at start)
///
/// Each wheel steps before its suspension (see BuildCar in the .cpp): keep that order when adding
/// parts, or the tyre forces land a step ahead of the wheels and fast cars weave.
/// Tuned on a road with the default collider material (grip = dynamic friction 0.6 × 2).
sl::GameObject* BuildCar(sl::Engine& engine, const CarSpec& spec, const std::string& tag = "Player");

/// BuildCar as a template for Engine::Instantiate.
sl::Factory CarTemplate(CarSpec spec, std::string tag = "Player");

}  // namespace game
