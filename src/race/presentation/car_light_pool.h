#pragma once
// The pools of light the cars' headlamps throw on the road at night: one flat glowing disc per
// lane's car (see LaneCar), `ahead` m in front of it on the road, kept in `pools` (one
// MeshInstances, so one draw call). A picture only: nothing reads it, so an unwatched engine
// skips the work; a car that is switched off, gone or in the air (a jet) has no pool.

#include "platform/core/component.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/math/vector.h"

namespace game {

class CarLightPool : public sl::Component {
 public:
  // ---- authored by the scene
  sl::Ref<sl::MeshInstances> pools;   ///< world-placed: its object stays at the origin, unturned
  float ahead = 7;                    ///< m from the car's middle to the pool's centre
  sl::Vector3 size{3.6f, 0.002f, 9};  ///< the disc's scale (a flattened cylinder)
  float roadY = 0.014f;               ///< height of the disc's centre

  void LateUpdate() override;
};

}  // namespace game
