#pragma once
// The ground-surface table: how much grip each kind of ground gives.
//
// GroundSurfaceMaster (one per scene) publishes its `surfaceTypes` in a shared static list when
// it awakes. GroundSurfaceInstance (on a ground object with a collider) picks a type by index and
// works out its `friction` at start; the wheels read it from the collider they hit. Ground without
// an instance grips with its collider's dynamic friction × 2.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/presentation.h"

namespace game {

struct GroundSurface {
  bool useColliderFriction = false;  ///< friction = the collider's dynamic friction × 2
  float friction = 1;
  bool alwaysScrape = false;
  bool leaveSparks = false;
  sl::AudioClipRef tireSnd = {}, rimSnd = {}, tireRimSnd = {};
};

class GroundSurfaceMaster : public sl::Component {
 public:
  std::vector<GroundSurface> surfaceTypes;  ///< authored per scene

  static inline std::vector<GroundSurface> surfaceTypesStatic;

  void Awake() override { surfaceTypesStatic = surfaceTypes; }
};

class GroundSurfaceInstance : public sl::Component {
 public:
  int surfaceType = 0;  ///< index into the published table
  float friction = 1;   ///< worked out at start; kept as authored when the index is not in the table

  void Start() override;
};

}  // namespace game
