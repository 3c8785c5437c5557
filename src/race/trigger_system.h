#pragma once
// The finish line and three small track fixtures.
//
// TriggerSystem sits on a trigger zone across the track and decides the race: cars are known by
// the tag of the collider that enters ("Player", "AI"); that collider sits on a child of the car,
// whose object (the collider's parent) carries the driver and recorder. The outcome is decided
// once, on the player's first arrival: a loss if the opponent arrived earlier (`AI_Won`), a win
// otherwise. Every arriving car is brought to a stop by rising drag (IncreaseDrag, 15 s).
//
// retuen turns the player's car round (or slows a moving set piece) and then removes itself;
// RestrictTrigger and OnCollision are barriers that react to the player's car touching them.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class Collider;
class GameObject;
class Rigidbody;
}  // namespace sl

namespace game {

class GameManager;

class TriggerSystem : public sl::Component {
 public:
  /// The race clock and the progress bars run. Survives scene loads (race session state).
  static inline bool Timer = false;

  // ---- authored per scene
  std::vector<sl::Ref<sl::GameObject>> ObjectsToActivate;    ///< switched on at every car's arrival
  std::vector<sl::Ref<sl::GameObject>> ObjectsToDeactivate;  ///< switched off at every car's arrival
  bool isToturial = false;                                   ///< this line ends the tutorial instead of deciding a race
  sl::Ref<GameManager> GM;                                   ///< used by the tutorial end

  void OnTriggerEnter(sl::Collider& other) override;

  /// The outcome of the player's first arrival.
  static void Award_Winner();

 private:
  sl::Sequence IncreaseDrag(sl::Ref<sl::Rigidbody> body);
  sl::Sequence Toturial_End();
};

/// A trigger that turns the player's car round (`_return`) or slows a moving set piece
/// (`_decreaseSpeed`), once, then destroys its own object.
class retuen : public sl::Component {
 public:
  // ---- authored per scene
  bool _return = false;
  bool _decreaseSpeed = false;
  sl::Ref<sl::Component> _autoMoveRotate;  ///< the mover slowed (links::SlowableMover)
  std::vector<sl::Ref<sl::GameObject>> SpawnOnReturn;
  sl::Event<> _OnreturningFun;
  sl::Event<> _TriggerFuns;

  void OnTriggerEnter(sl::Collider& other) override;

 private:
  bool used_ = false;  // several contacts can arrive before the end-of-frame destruction
};

/// A barrier that tells the player the area beyond is not available.
class RestrictTrigger : public sl::Component {
 public:
  void OnCollisionEnter(const sl::Collision& collision) override;
};

/// A barrier that shows a prompt when the player's car touches it.
class OnCollision : public sl::Component {
 public:
  sl::Ref<sl::GameObject> Prompt;

  void OnCollisionEnter(const sl::Collision& collision) override;
};

}  // namespace game
