/*
 * Sets GameManager::GameStart once, when the countdown runs out or Return is pressed, whichever
 * comes first.
 */
#include "race/start_request.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/presentation.h"
#include "race/game_manager.h"

namespace game {

void StartRequestTimer::Start() {
  if (!startAnimation) startAnimation = gameObject.GetComponent<sl::Animator>();
  StartSequence("Countdown", Countdown());
}

sl::Sequence StartRequestTimer::Countdown() {
  // A missing animator ends this wait, so the countdown still runs. `counting` is set only
  // afterwards, which keeps Return without effect during the hold.
  co_await sl::WaitUntil([this] {
    const sl::Animator* a = startAnimation.Get();
    return !a || a->speed != 0;
  });
  counting = true;
  co_await sl::Wait(countdownSeconds);
  Request();
}

void StartRequestTimer::Update() {
  if (counting && GetEngine().GetInput().GetKeyDown(sl::Key::Return)) Request();
}

void StartRequestTimer::Request() {
  if (requested) return;
  requested = true;
  counting = false;
  StopSequence("Countdown");
  GameManager::GameStart = true;
}

}  // namespace game
