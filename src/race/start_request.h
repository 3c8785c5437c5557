#pragma once
// StartRequestTimer: the race start request until the countdown presentation is built.
//
// Sits on the start animation's object. It waits until the race session releases the start
// animation (its Animator's speed turns non-zero at the end of the hold), then requests the race
// start (GameManager::GameStart) after `countdownSeconds` of game time. While it waits, the
// Return key requests the start at once. It requests once per scene.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class Animator;
}

namespace game {

class StartRequestTimer : public sl::Component {
 public:
  // ---- authored per scene
  float countdownSeconds = 3;            ///< s of game time from the release of the start animation
  sl::Ref<sl::Animator> startAnimation;  ///< found on the same object when not set

  // ---- computed
  bool counting = false;   ///< the countdown runs
  bool requested = false;  ///< the start has been requested

  void Start() override;
  void Update() override;

 private:
  void Request();
  sl::Sequence Countdown();
};

}  // namespace game
