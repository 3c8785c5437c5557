#pragma once
// A car's engine sound from its data: the tone (a looping AudioSource on the engine object, whose
// pitch Motor follows with the revs) and its load layer (an AudioSource on a "Load Sound" child,
// which Motor keeps at the tone's pitch and opens with the throttle). Called by the car factory
// while it builds the engine, before the car's first frame.

#include "game_data/car_types.h"

namespace sl {
class Engine;
class GameObject;
}  // namespace sl

namespace game {

class Motor;

/// Adds both sources (2 s loops, playing on awake) and hands the layer to `motor`.
void AddEngineSound(sl::Engine& engine, sl::GameObject& engineObject, Motor& motor, const EngineSoundSpec& sound);

}  // namespace game
