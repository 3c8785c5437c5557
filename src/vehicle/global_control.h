#pragma once
// GlobalControl: the scene's global vehicle settings, published in shared static fields.
//
// One per race scene. At start it publishes the masks and the frictionless material; each physics
// step it refreshes `worldUpDir` from the physics world's gravity. The statics hold usable
// defaults before any GlobalControl exists (every layer but "Ignore Wheel Cast", straight up).

#include "platform/core/component.h"
#include "platform/core/layers.h"
#include "platform/math/vector.h"
#include "platform/physics/physics.h"

namespace game {

/// Every layer except "Ignore Wheel Cast": the default wheel-cast and ground masks.
inline sl::LayerMask DefaultVehicleMask() {
  return sl::LayerMask::Everything().Without(sl::layers::NameToLayer("Ignore Wheel Cast"));
}

class GlobalControl : public sl::Component {
 public:
  // ---- authored per scene
  sl::LayerMask wheelCastMask = DefaultVehicleMask();  ///< what wheel rays can hit
  sl::LayerMask groundMask = DefaultVehicleMask();     ///< what the overturn test counts as ground
  sl::LayerMask damageMask = DefaultVehicleMask();
  sl::PhysicsMaterial frictionlessMat = sl::PhysicsMaterial::Frictionless();
  bool quickRestart = false;  ///< a "Restart" button reloads the scene (needs named input buttons)
  float tireMarkLength = 20;  ///< tire-mark settings, published for the tire-mark extra (min 2)
  float tireMarkGap = 0.1f;
  float tireMarkHeight = 0.05f;
  float tireFadeTime = -1;

  // ---- shared, read by every car
  static inline sl::LayerMask wheelCastMaskStatic = DefaultVehicleMask();
  static inline sl::LayerMask groundMaskStatic = DefaultVehicleMask();
  static inline sl::LayerMask damageMaskStatic = DefaultVehicleMask();
  static inline sl::PhysicsMaterial frictionlessMatStatic = sl::PhysicsMaterial::Frictionless();
  static inline float tireMarkLengthStatic = 20, tireMarkGapStatic = 0.1f, tireMarkHeightStatic = 0.05f,
                      tireFadeTimeStatic = -1;
  static inline int ignoreWheelCastLayer = sl::layers::NameToLayer("Ignore Wheel Cast");
  /// Negated, normalised gravity (straight up when gravity is zero), refreshed every physics step.
  static inline sl::Vector3 worldUpDir = sl::Vector3::Up();

  void Start() override;
  void FixedUpdate() override;
};

}  // namespace game
