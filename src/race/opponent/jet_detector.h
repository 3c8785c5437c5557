#pragma once
// JetDetector: the take-off zone of a jet opponent.
//
// Sits on a trigger collider across the track. When a collider tagged "AI" enters, the root
// object of that collider is the jet: its FlyJet component is enabled (the take-off) and the
// route's waypoint group is switched off. Anything else entering is ignored.

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace sl {
class Collider;
class GameObject;
}  // namespace sl

namespace game {

class JetDetector : public sl::Component {
 public:
  // ---- authored per scene
  sl::Ref<sl::GameObject> _go_Waypoints;  ///< the route's waypoint group, switched off at take-off

  // ---- computed
  sl::Ref<sl::GameObject> parentGO;  ///< the jet that set off the zone

  void OnTriggerEnter(sl::Collider& other) override;
};

}  // namespace game
