#pragma once
// The race start's presentation: the countdown that requests the start, the placement of the start
// cut-scene rig on the spawn point, the boost overlay, the spectators and the glow under a car.
//
// _321 sits on the countdown object. When the object is switched on it invokes `_On321End` and
// logs "321 ka start"; the countdown animation's end event calls AnimEnd(), and the Return key
// requests the start at once. Either sets GameManager::GameStart, which the race session consumes
// on its next frame. One request per enabling: a Return press followed by the animation's end (or
// a second press) does not start the race twice.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"
#include "platform/physics/physics.h"

namespace game {

class VehicleMenu;

class _321 : public sl::Component {
 public:
  sl::Event<> _On321End;  ///< listeners bound in the scene

  /// The countdown animation's end event.
  void AnimEnd();

  void OnEnable() override;
  void Update() override;

 private:
  void RequestStart();
  bool requested_ = false;
};

/// Puts the start cut-scene rig where the player's car stands (the spawner's pose) when enabled.
class Starting_Anim : public sl::Component {
 public:
  sl::Ref<sl::GameObject> CutScene;
  sl::Ref<VehicleMenu> _VehicleMenu;

  void OnEnable() override;
};

/// The boost overlay: while its animation plays the camera on `ParentCamera` is off.
class Boost_Anim : public sl::Component {
 public:
  sl::Ref<sl::GameObject> ParentCamera;
  sl::Ref<sl::Animator> _animator;  ///< the overlay's; found on the own object when unset

  /// The overlay animation's end event.
  void AnimEnd();

  void OnEnable() override;
};

/// A spectator: picks one of six animations and a size when enabled and keeps facing the player's
/// car horizontally. While the engine is unwatched it neither turns nor cheers (its animator is
/// off): nothing but the picture reads either.
class Audience : public sl::Component {
 public:
  sl::Ref<sl::Animator> animator;

  void OnEnable() override;
  void Update() override;

 private:
  // The last turn: while the car, this spectator and its parent hold still and nothing else has
  // turned it since (its transform's version), the turn would come out the same, so it is skipped.
  sl::Vector3 lookedAt_, lookedFrom_;
  sl::Quaternion parentRotation_;
  std::uint64_t turnedVersion_ = 0;
  bool turned_ = false;
};

/// Keeps its object (the glow) on the road under a car: each physics step a ray goes straight down
/// from `RaycatOrigin` + `offset`; on a collider tagged "Road" the glow moves to the hit point +
/// `tempOffset` and lies flat on the surface. Elsewhere it stays where it was. While the engine
/// is unwatched it does nothing: only the picture reads where the glow is.
class CarGlow : public sl::Component {
 public:
  sl::Ref<sl::GameObject> RaycatOrigin;
  sl::Vector3 offset;
  sl::RaycastHit hit;
  sl::Vector3 tempOffset;

  void FixedUpdate() override;
};

}  // namespace game
