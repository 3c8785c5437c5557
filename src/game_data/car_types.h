#pragma once
// The plain data of a car as assets/cars.json describes it: body, engine, gearbox, axles and
// assist. Read by LoadCars (game_data/car_data.h); built into a car by BuildCar
// (vehicle/cars/car_factory.h). Units: metres, kilograms, seconds, degrees; the car's frame is x
// right, y up, z forward with the origin on the ground under the middle of the wheelbase.

#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/curve.h"
#include "platform/math/vector.h"

namespace game {

/// How a wheel's forward and sideways slip reduce each other's grip (Wheel::slipDependence).
enum class SlipDependenceMode { dependent = 0, forward = 1, sideways = 2, independent = 3 };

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

/// How a car's engine sounds (the "sound" block; every field optional). The tone's pitch follows
/// the revs between the engine's `minPitch` and `maxPitch` times `note`.
struct EngineSoundSpec {
  int cylinders = 4;       ///< firings per engine cycle: few thump, many hum
  float note = 90;         ///< firing note at sound pitch 1, Hz
  float roughness = 0.3f;  ///< 0 smooth .. 1 lumpy (uneven firing, burble)
  float bite = 0.5f;       ///< 0..1, how much throttle brightens the tone
};

/// The wing or lip on the boot lid.
enum class SpoilerKind { none, lip, wing };

/// What the car looks like (assets/cars.json "shape"): the drawn body's outline, cabin, nose and
/// tail, spoiler, wheels and trim. Looks only: the physics keeps to the body box and the axles,
/// and the drawn tyres take the axles' tireRadius so that they stand on the road as the physics
/// wheels do. Read by LoadCars; built by BuildCarBody (vehicle/cars/car_body.h). Heights are
/// above the road with the car at rest, lengths along the car (z, front positive), metres.
struct CarShape {
  float length = 4.1f, width = 1.76f;  ///< overall body extents
  float height = 1.42f;                ///< road to the roof
  float offset = 0;                    ///< body middle ahead of the wheelbase middle
  float rideHeight = 0.22f;            ///< road to the body's underside
  float beltline = 0.88f;              ///< road to the bonnet, waist and boot line
  /// The glasshouse: the roof's length and the position of its middle; the windscreen and the
  /// rear window slope down from the roof's ends to the beltline over these runs.
  float cabinLength = 1.6f, cabinPosition = -0.3f;
  float windscreen = 0.6f, rearWindow = 0.4f;
  /// The bonnet slopes down over `noseLength` to end `noseDrop` under the beltline; the boot the same.
  float noseLength = 0.6f, noseDrop = 0.12f;
  float tailLength = 0.3f, tailDrop = 0.05f;
  SpoilerKind spoiler = SpoilerKind::none;
  float spoilerHeight = 0;  ///< a lip's own height, or how far a wing stands above the boot
  float bedLength = 0;      ///< an open load bed behind the cabin (a pickup's), 0 = none
  float rimSize = 0.66f;    ///< drawn rim radius as a fraction of the tyre radius
  int spokes = 5;
  float frontTireWidth = 0.22f, rearTireWidth = 0.22f;  ///< drawn tyre widths
  sl::Color rimColor{0.72f, 0.73f, 0.77f, 1};
  sl::Color trim{0.07f, 0.07f, 0.08f, 1};  ///< bumpers, grille, sills, wing
};

struct CarSpec {
  std::string name;
  int price = 0;  ///< garage price in coins; car 0 is free
  EngineSoundSpec sound;
  /// The garage's 0–1 bars; they follow the measured quarter mile and trap speed.
  float acceleration = 0, topSpeed = 0, handling = 0;
  /// The perfect band of targetPitch read by the player controls.
  float Early_Shift_Value = 0.7f, Late_Shift_Value = 0.85f;

  // Body.
  sl::Vector3 bodySize{1.8f, 1.1f, 4.3f};  ///< full extents of the body box, m
  float bodyClearance = 0.25f;             ///< ground to the underside of the body, m
  sl::Color paint{0.8f, 0.12f, 0.1f, 1};   ///< the body's colour (display values 0..1)
  float mass = 1200;                       ///< kg
  sl::Vector3 centerOfMass{0, 0.45f, 0};   ///< car frame, m
  float angularDrag = 0.05f;
  CarShape shape;  ///< the drawn body; without a "shape" block it follows the body box and axles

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

}  // namespace game
