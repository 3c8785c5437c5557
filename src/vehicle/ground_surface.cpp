/*
 * Resolves a ground object's grip once, at start, from the shared table.
 */
#include "vehicle/ground_surface.h"

#include "platform/core/game_object.h"
#include "platform/physics/physics.h"

namespace game {

void GroundSurfaceInstance::Start() {
  const auto& table = GroundSurfaceMaster::surfaceTypesStatic;
  if (surfaceType < 0 || surfaceType >= static_cast<int>(table.size())) return;
  const GroundSurface& type = table[static_cast<std::size_t>(surfaceType)];
  if (type.useColliderFriction) {
    const auto* col = gameObject.GetComponent<sl::Collider>();
    // A dynamic friction of 0.6 gives 1.2. Without a collider the table's own value is used.
    friction = col ? col->material.dynamicFriction * 2 : type.friction;
  } else {
    friction = type.friction;
  }
}

}  // namespace game
