/*
 * Copies one scene's settings into statics that cars read without needing a reference to the
 * component.
 */
#include "vehicle/global_control.h"

#include "platform/core/engine.h"

namespace game {

void GlobalControl::Start() {
  // The statics are shared, so the last GlobalControl to start sets them for everyone.
  wheelCastMaskStatic = wheelCastMask;
  groundMaskStatic = groundMask;
  damageMaskStatic = damageMask;
  frictionlessMatStatic = frictionlessMat;
  tireMarkLengthStatic = tireMarkLength < 2 ? 2 : tireMarkLength;
  tireMarkGapStatic = tireMarkGap;
  tireMarkHeightStatic = tireMarkHeight;
  tireFadeTimeStatic = tireFadeTime;
  ignoreWheelCastLayer = sl::layers::NameToLayer("Ignore Wheel Cast");
}

void GlobalControl::FixedUpdate() {
  // Without a physics world, gravity counts as zero and up is straight up.
  const sl::PhysicsWorld* world = sl::PhysicsWorld::Of(GetEngine());
  const sl::Vector3 g = world ? world->Gravity() : sl::Vector3::Zero();
  const sl::Vector3 up = (-g).Normalized();
  worldUpDir = up == sl::Vector3::Zero() ? sl::Vector3::Up() : up;
}

}  // namespace game
