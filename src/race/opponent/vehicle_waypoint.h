#pragma once
// VehicleWaypoint: one point of a driving route.
//
// Waypoints form a chain through `nextPoint`. A driver (FollowAI, CustomFollowAI) that targets a
// waypoint moves on to the next one once the car is within `radius` of it, and from then on drives
// with the next point's `speed` factor. Pure scene data: the component has no behaviour.

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace game {

class VehicleWaypoint : public sl::Component {
 public:
  // ---- authored per route
  sl::Ref<VehicleWaypoint> nextPoint;  ///< the following point; none at the end of the route
  float radius = 10;                   ///< m: the point counts as passed within this distance
  float speed = 1;                     ///< speed factor (share of the driver's own speed) from here on
};

}  // namespace game
