#pragma once
// The drawn car: the body built from the car's shape (CarShape in game_data/car_types.h) and the
// wheel looks, out of the built-in meshes. Looks only: no colliders, no rigid bodies, nothing that
// runs per frame, so a race steps the same with or without them. BuildCar (car_factory.h) puts
// them on the race's cars and BuildCarModel on the garage's and the level map's, so every screen
// shows the same car. The car's frame: x right, y up, z forward, the origin on the road under the
// middle of the wheelbase with the car at rest; metres.
//
//   BuildCarBody(engine, carRoot, spec);                           // "Body Look" under the root
//   BuildWheelLook(engine, wheelObject, spec, spec.front, true);   // Rim → Tire under a wheel

#include "game_data/car_types.h"
#include "platform/core/engine.h"

namespace game {

/// Builds "Body Look" under `root` and returns it. Its first child is "Lower Body", the painted
/// block from the arch tops to the beltline between the nose and tail slopes (a unit box scaled,
/// its -z face towards the tail); the rest:
///
///   Sill, Nose Skirt, Nose, Bonnet, Tail Skirt, Tail, Boot   the painted body around the wheel arches
///   Cabin, Windscreen, Rear Window, Roof                     tinted glass under the painted roof
///   Paint Details                                            pillar and mirrors (MeshInstances)
///   Trim                                                     wheel wells, bumpers, grille, bed, spoiler
///   Head Lights, Tail Lights                                 glowing (MeshInstances)
///   Shadow                                                   a soft dark patch on the road
///
/// The underside stands at the shape's ride height and the arches clear the tyres of the axles.
/// A shape that does not hold together (built in code rather than read by LoadCars) is clamped
/// into one that does.
sl::GameObject* BuildCarBody(sl::Engine& engine, sl::GameObject* root, const CarSpec& spec);

/// Builds a wheel's look under `wheelObject` (the object the Wheel component sits on, its z axis
/// the axle): "Rim" first, which the wheel spins, holding "Tire" (→ "Tire Look", the tyre of the
/// axle's tireRadius and the shape's drawn width), "Rim Look" and "Spokes" (MeshInstances, the
/// shape's spoke count), so the spokes turn with the wheel speed.
void BuildWheelLook(sl::Engine& engine, sl::GameObject* wheelObject, const CarSpec& spec, const AxleSpec& axle,
                    bool front);

}  // namespace game
